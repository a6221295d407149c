// Steps of an in-process state through the program's own time-loop pieces.
#pragma once

#include <stdexcept>

#include "control/time_loop.h"
#include "state/model_state.h"

namespace kosa::test {

// Runs `steps` passes of the time loop without output times: begin_step,
// the step the configuration selects, end_step.  The first call on a fresh
// state (d2t = dt, past = now) is the forward step.  A run that would pass
// timend is a mistake of the test.
inline void run_steps(ModelState& s, int steps) {
  for (int n = 0; n < steps; ++n) {
    if (!begin_step(s)) throw std::logic_error("run_steps: the run has passed timend");
    take_step(s);
    end_step(s);
  }
}

}  // namespace kosa::test
