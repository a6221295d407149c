// Steps of an in-process state, prepared as the main program's time loop prepares them.
#pragma once

#include <cmath>

#include "dynamics/dynamics.h"
#include "state/model_state.h"

namespace kosa::test {

// Advances `steps` steps of `step` (leapfrog unless told otherwise): time, d2t/dx, d2t/dz and the forcing time
// factors before each step, d2t = 2 dt after it.  The first call on a fresh
// state (d2t = dt, past = now) is the forward step.
inline void run_steps(ModelState& s, int steps, void (*step)(ModelState&) = leapfrog) {
  for (int n = 0; n < steps; ++n) {
    s.grids.time = s.grids.time + s.grids.dt;
    s.leap.dtx = s.grids.d2t / s.grids.dx;
    s.leap.dtz = s.grids.d2t / s.grids.dz;
    s.heatsrc_case.h_fac = 1.0f + 0.25f * std::sin(s.heatsrc_case.h_freq * s.grids.time);
    s.seabreeze_case.sb_fac = std::sin(s.seabreeze_case.sb_omega * s.grids.time);
    s.strfcn_case.s_fac = std::cos(s.strfcn_case.s_omega * s.grids.time);
    step(s);
    s.grids.d2t = 2.0f * s.grids.dt;
  }
}

}  // namespace kosa::test
