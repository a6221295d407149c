// The main program: the configuration, start-up, the time loop, the end of a run.
#include "control/main_program.h"

#include <unistd.h>

#include "control/blow_up.h"
#include "control/interrupts.h"
#include "control/progress.h"
#include "control/readnl.h"
#include "control/thread_choice.h"
#include "control/time_loop.h"
#include "io/print.h"
#include "io/stop.h"
#include "output/grads.h"
#include "output/netcdf_output.h"
#include "output/restart.h"

namespace kosa {

void end_run(ModelState& s, const RunPlan& plan) {
  write_to_grads_ctl(s, s.dsize.nx, s.dsize.nz, plan.nplot);
  close_netcdf_output(s, "completed");
  print(s, " =========================================== ");
  print(s, "  normal model stop");
  print(s, " =========================================== ");
  stop();
}

namespace {

void run_model(ModelState& s, const RunOptions& options) {
  // A configuration error stops before any file is opened.
  readnl(s);
  // The run's threads, for its grid; the results do not depend on them.
  start_threads(s, options);
  // From here on SIGINT, SIGTERM and SIGHUP end the run at a step boundary
  // (an embedded run's signals belong to the program around it).
  if (s.units.observer == nullptr) arm_interrupts();
  open_output_files(s, options);
  const RunPlan plan = options.restart_path.empty() ? start_up(s, options) : continue_run(s, options);
  int steps_since_output = plan.steps_since_output;
  ProgressLine progress(STDERR_FILENO, options.progress, options.progress_shares_output ? s.units.console : nullptr);
  progress.start(s.grids.timend, plan.total_steps, s.grids.nstep);
  for (;;) {
    // An interrupted run keeps its state at this step boundary, unless the
    // restart file of the output time just written already holds it.
    if (plan.write_restart && interrupt_signal(s) != 0 && steps_since_output != 0) {
      save_restart(s, s.grids.nstep, steps_since_output);
      commit_restart(s);
    }
    stop_if_interrupted(s, s.grids.nstep, plan.total_steps);
    ++steps_since_output;
    if (!begin_step(s)) break;
    take_step(s);
    if (steps_since_output == plan.nplot) {
      // Before the output time: it turns the decomposition into mb in place.
      if (plan.write_restart) save_restart(s, s.grids.nstep, 0);
      write_output_time(s, plan, OutputTime::after_step);
      steps_since_output = 0;
    }
    end_step(s);
    progress.update(s.grids.time, s.grids.nstep);
  }
  progress.clear();
  stop_if_blown_up_at_end(s);
  end_run(s, plan);
}

}  // namespace

void main_program(ModelState& s, const RunOptions& options) { run_model(s, options); }

}  // namespace kosa
