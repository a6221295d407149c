// The preparation, the step and the end of one pass of the time loop.
#include "control/time_loop.h"
#include "dynamics/dynamics.h"
#include "forcing/forcing_case.h"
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
  set_time_factors(s);
  return true;
}

void set_time_factors(ModelState& s) {
  // Every case's factor, on or off: with a case off its frequency is 0.
  for (const ForcingCase* c : forcing_cases())
    if (c->time_factor != nullptr) c->time_factor(s);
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
