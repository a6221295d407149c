// The parameter echo: the values a run was configured with, as they were read.
#pragma once

#include "forcing/case_list.h"
#include "state/model_state.h"

namespace kosa {

// The general part, always printed, before the blocks of the active cases;
// psurf still in mb.
void echo_general(ModelState& s, const ConfigLocals& locals);

}  // namespace kosa
