// The parameter echo: the values a run was configured with, as they were read.
#pragma once

#include <span>

#include "control/parameter_table.h"
#include "forcing/case_list.h"
#include "state/model_state.h"

namespace kosa {

// The general part, always printed, before the blocks of the active cases;
// psurf still in mb.
void echo_general(ModelState& s, const ConfigLocals& locals);

// The general part's lines of the newer variables of the general groups among
// `groups` (those of no case), each only when it is not its default.
void echo_changed_general(ModelState& s, const ConfigLocals& locals, std::span<const ParameterGroup> groups);

}  // namespace kosa
