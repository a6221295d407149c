// Start-up of a run continued from a restart file.
#include "control/time_loop.h"
#include "io/print.h"
#include "output/restart.h"
#include "state/boundary.h"
#include "state/sounding.h"

namespace kosa {

RunPlan continue_run(ModelState& s, const RunOptions& options) {
  // What the namelist rebuilds: the base state, the forcing shapes, the
  // pressure operator and the solver; then the state the run had.
  s.grads.nwrite = 0;
  sounding(s);
  zeroit(s);
  start_cases(s);
  start_pressure(s);
  const RestartPoint point = read_restart(s, options.restart_path);
  print(s, " continuing from restart file ", options.restart_path, " at time ", s.grids.time, " after ", point.steps,
        " time steps");

  s.grads.first_time = s.grids.time;
  // The metadata says what this run continued.
  s.record.continued_from = options.restart_path;
  s.record.continued_from_step = point.steps;
  RunPlan plan = plan_run(s);
  plan.steps = point.steps;
  s.grids.nstep = point.steps;
  plan.steps_since_output = point.steps_since_output < plan.nplot ? point.steps_since_output : 0;
  plan.write_restart = options.write_restart;
  open_netcdf_if_asked(s, options);
  if (plan.write_restart) save_restart(s, plan.steps, plan.steps_since_output);
  write_output_time(s, plan, OutputTime::initial);
  s.grids.d2t = point.next_d2t;
  print(s, " plot interval ", s.grids.plot, " sec or ", plan.nplot, " time steps");
  return plan;
}

}  // namespace kosa
