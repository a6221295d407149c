// The main program: the configuration, start-up, the time loop, the end of a run.
#include "control/main_program.h"

#include "control/readnl.h"
#include "control/time_loop.h"
#include "io/print.h"
#include "io/stop.h"
#include "output/grads.h"
#include "output/netcdf_output.h"

namespace kosa {

void end_run(ModelState& s, const RunPlan& plan) {
  write_to_grads_ctl(s, s.dsize.nx, s.dsize.nz, plan.nplot);
  close_netcdf_output(s, "completed");
  print(s, " =========================================== ");
  print(s, "  normal model stop");
  print(s, " =========================================== ");
  stop();
}

void main_program(ModelState& s, const RunOptions& options) {
  // A configuration error stops before any file is opened.
  readnl(s);
  open_output_files(s);
  const RunPlan plan = options.restart_path.empty() ? start_up(s, options) : continue_run(s, options);
  int steps = plan.steps;
  int steps_since_output = plan.steps_since_output;
  for (;;) {
    ++steps_since_output;
    if (!begin_step(s)) break;
    take_step(s);
    ++steps;
    if (steps_since_output == plan.nplot) {
      // Before the output time: it turns the decomposition into mb in place.
      if (plan.write_restart) save_restart(s, steps, 0);
      write_output_time(s, plan, OutputTime::after_step);
      steps_since_output = 0;
    }
    end_step(s);
  }
  end_run(s, plan);
}

}  // namespace kosa
