// The preparation, the step and the end of one pass of the time loop.
#include <cmath>

#include "control/time_loop.h"
#include "dynamics/dynamics.h"
#include "io/stop.h"

namespace kosa {

bool begin_step(ModelState& s) {
  const float previous_time = s.grids.time;
  s.grids.time = s.grids.time + s.grids.dt;
  s.leap.dtx = s.grids.d2t / s.grids.dx;
  s.leap.dtz = s.grids.d2t / s.grids.dz;
  if (s.grids.time > s.grids.timend) return false;
  // Single precision runs out for a long run with a short step: time would
  // stand still below timend and the loop would never end.
  if (s.grids.time == previous_time) stop("model time no longer advances: timend too long for dt in single precision");
  s.heatsrc_case.h_fac = 1.0f + 0.25f * std::sin(s.heatsrc_case.h_freq * s.grids.time);
  s.seabreeze_case.sb_fac = std::sin(s.seabreeze_case.sb_omega * s.grids.time);
  s.strfcn_case.s_fac = std::cos(s.strfcn_case.s_omega * s.grids.time);
  return true;
}

void take_step(ModelState& s) {
  if (s.comp.ianelastic == 1) {
    anelastic(s);
  } else {
    leapfrog(s);
  }
}

void end_step(ModelState& s) { s.grids.d2t = 2.0f * s.grids.dt; }

}  // namespace kosa
