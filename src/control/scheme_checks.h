// The numerical options that cannot go with the rest of a run's
// configuration, refused once the configuration is complete.
#pragma once

#include "state/model_state.h"

namespace kosa {

void check_schemes(const ModelState& s);

}  // namespace kosa
