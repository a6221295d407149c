// The main program: the configuration, start-up, the time loop, the end of a run.
#include "control/main_program.h"

#include "control/interrupts.h"
#include "control/readnl.h"
#include "control/time_loop.h"
#include "io/stop.h"
#include "output/grads.h"

namespace kosa {

void end_run(ModelState& s, const RunPlan& plan) {
  write_to_grads_ctl(s, s.dsize.nx, s.dsize.nz, plan.nplot);
  print(s, " =========================================== ");
  print(s, "  normal model stop");
  print(s, " =========================================== ");
  stop();
}

void main_program(ModelState& s, [[maybe_unused]] const RunOptions& options) {
  // A configuration error stops before any file is opened.
  readnl(s);
  // From here on SIGINT, SIGTERM and SIGHUP end the run at a step boundary.
  arm_interrupts();
  open_output_files(s);
  const RunPlan plan = start_up(s);
  for (;;) {
    stop_if_interrupted(s, s.grids.nstep, plan.steps);
    if (!begin_step(s)) break;
    take_step(s);
    if (plan.nplot > 0 && s.grids.nstep % plan.nplot == 0) write_output_time(s, plan, OutputTime::after_step);
    end_step(s);
  }
  end_run(s, plan);
}

}  // namespace kosa
