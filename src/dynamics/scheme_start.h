// The start-up of the numerical options: rotation from the namelist's fcor
// and the absorbing layer's rates.  Once per run, after the case routines
// (a restarted run too, which rebuilds what the namelist sets).
#pragma once

#include "state/model_state.h"

namespace kosa {

void start_schemes(ModelState& s);

}  // namespace kosa
