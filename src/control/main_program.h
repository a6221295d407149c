// The spine of a run: start-up, time loop, end of run.
#pragma once
#include "state/model_state.h"
namespace kosa {
void main_program(ModelState& s);
}
