// The preparation, the step and the end of one pass of the time loop.
#include "control/run_plan.h"
#include "control/time_loop.h"
#include "dynamics/dynamics.h"
#include "forcing/case_list.h"
#include "io/stop.h"

namespace kosa {

bool begin_step(ModelState& s) {
  Grids& g = s.grids;
  if (g.nstep >= steps_of_run(g)) return false;
  g.nstep = g.nstep + 1;
  g.time = time_of_step(g.nstep, g.dt);
  s.leap.dtx = g.d2t / g.dx;
  s.leap.dtz = g.d2t / g.dz;
  set_time_factors(s);
  return true;
}

void set_time_factors(ModelState& s) {
  // Every case's factor, on or off: with a case off its frequency is 0.
  for (const ForcingCase* c : s.cases)
    if (c->time_factor != nullptr) c->time_factor(s);
}

void take_step(ModelState& s) {
  if (s.comp.ianelastic == 1) {
    anelastic(s);
  } else {
    leapfrog(s);
  }
  // What the cases do to the new time levels, in the order of the cases.
  for (const ForcingCase* c : s.cases)
    if (c->after_step != nullptr) c->after_step(s);
}

void end_step(ModelState& s) { s.grids.d2t = 2.0f * s.grids.dt; }

}  // namespace kosa
