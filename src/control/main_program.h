// The spine of a run: start-up, time loop, end of run.
#pragma once
#include "control/options.h"
#include "state/model_state.h"
namespace kosa {
void main_program(ModelState& s, const RunOptions& options = {});
}
