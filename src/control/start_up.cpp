// Start-up: from the configured state to the first step of the time loop.
#include "control/time_loop.h"

#include "control/blow_up.h"
#include "control/interrupts.h"
#include "control/run_plan.h"
#include "control/version.h"

#include "dynamics/dynamics.h"
#include "dynamics/scheme_start.h"
#include "forcing/case_list.h"
#include "io/case_lock.h"
#include "io/console.h"
#include "io/output_file.h"
#include "io/output_path.h"
#include "io/print.h"
#include "io/staged_file.h"
#include "io/stop.h"
#include "io/text_format.h"
#include "output/grads.h"
#include "output/netcdf_output.h"
#include "output/restart.h"
#include "output/run_metadata.h"
#include "solver/pressure_operator.h"
#include "state/boundary.h"
#include "state/case_files.h"
#include "state/sounding.h"

namespace kosa {

std::string file_name(const std::string& padded) { return unpadded(padded); }

namespace {

// The lock file of the case a file belongs to: <dir>/<case>.lock for
// <dir>/<case>.ctl, .dat, .json, .nc and .restart.nc.
std::string lock_name_of(const std::string& path) {
  for (const char* suffix : {".restart.nc", ".ctl", ".dat", ".json", ".nc"}) {
    if (path.ends_with(suffix)) return path.substr(0, path.size() - std::string_view(suffix).size()) + ".lock";
  }
  return path + ".lock";
}

}  // namespace

void open_output_files(ModelState& s, const RunOptions& options) {
  // A run in memory keeps its output to itself.
  if (!s.units.files) return;
  const std::string ctl = run_file_path(s, file_name(s.grads.ctlfile));
  const std::string dat = run_file_path(s, file_name(s.grads.datfile));
  const std::string case_name = case_stem(s);
  // <x.restart>.nc would be the restart file of case x, under another lock.
  if (options.netcdf && case_name.ends_with(".restart")) {
    stop("casename must not end in '.restart' with --netcdf: " + case_name + ".nc is the restart file of case " +
         case_name.substr(0, case_name.size() - 8));
  }
  s.units.lock->acquire(ctl.substr(0, ctl.size() - 4) + ".lock", ctl + " and " + dat);
  s.units.ctl->open(ctl);
  s.units.dat->open(dat);
  // Every other file the run may write is checked now, not at its first
  // output time; what a killed run left beside them goes.
  std::vector<std::string> others = {run_file_path(s, metadata_file_name(s))};
  if (options.netcdf) others.push_back(run_file_path(s, netcdf_file_name(s)));
  if (options.write_restart) others.push_back(run_file_path(s, restart_file_name(s)));
  for (const std::string& name : others) io::check_output_path(name, io::resolve_output_path(name));
  others.insert(others.end(), {ctl, dat});
  // A file that a link leads elsewhere is guarded there too, by the lock of
  // the case that file belongs to.
  for (const std::string& name : others) {
    const std::string target = io::resolve_output_path(name);
    if (target != name) s.units.lock->also_acquire(lock_name_of(target), target);
  }
  for (const std::string& name : others) io::remove_stale_staged_files(io::resolve_output_path(name));
}

RunPlan plan_run(const ModelState& s) { return {steps_between_outputs(s.grids), steps_of_run(s.grids)}; }

void start_cases(ModelState& s) {
  for (const ForcingCase* c : s.cases)
    if (c->starts(s)) c->set_up(s);
  // Rotation from fcor and the absorbing layer, which the namelist's numerical options set.
  start_schemes(s);
}

void start_pressure(ModelState& s) {
  const int ierror = initialise_pressure_solver(s);
  s.units.console->record(" blktri initial ier = " + io::fmt_i(ierror, 1) + " wa(1) is " +
                          io::fmt_e(s.blktr.wa[0], 15, 6));
  // The anelastic model has no linearised form; a linearised compressible run
  // has no decomposition.
  if (s.model.linear == 1) {
    if (s.comp.ianelastic == 1) stop(" anelastic - nonlinear");
    s.blktr.ipressure = 0;
  }
  if (s.blktr.ipressure == 1 || s.comp.ianelastic == 1) pressure(s);
  print(s, " using blktri to get initial pressure field");
  // ptot is still zero from zeroit when pressure did not run.
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  for (int k = 2; k <= nz - 1; ++k) {
    for (int i = 2; i <= nx - 1; ++i) {
      s.piprt.pi_now(i, k) = s.blktr.ptot(i, k);
      s.piprt.pi_past(i, k) = s.blktr.ptot(i, k);
    }
  }
  scalarbc(s, s.piprt.pi_now);
  scalarbc(s, s.piprt.pi_past);
}

void open_netcdf_if_asked(ModelState& s, const RunOptions& options) {
  if (!options.netcdf) return;
  NetcdfOutputSettings settings;
  settings.compress = options.netcdf_compress;
  settings.version = std::string(version());
  settings.continued_from = options.restart_path;
  open_netcdf_output(s, settings);
}

void save_restart(ModelState& s, int steps, int steps_since_output) {
  // A blown-up state continues to nothing: the last finite one stays.
  if (!prognostic_fields_finite(s)) return;
  // Only the very first step is a forward step over dt (end_step).
  const float next_d2t = steps == 0 ? s.grids.dt : 2.0f * s.grids.dt;
  stage_restart(s, {steps, steps_since_output, next_d2t}, std::string(version()),
                run_file_path(s, restart_file_name(s)));
}

RunPlan start_up(ModelState& s, const RunOptions& options) {
  s.grads.nwrite = 0;
  s.grads.first_time = 0.0f;
  sounding(s);
  zeroit(s);
  start_cases(s);
  start_pressure(s);
  RunPlan plan = plan_run(s);
  plan.write_restart = options.write_restart;
  // An interrupt during start-up leaves the directory as it was.
  stop_if_interrupted(s, 0, plan.total_steps);
  s.grids.nstep = 0;
  s.grids.time = 0.0f;
  open_netcdf_if_asked(s, options);
  if (plan.write_restart) save_restart(s, 0, 0);
  write_output_time(s, plan, OutputTime::initial);
  // The first step is a forward step over dt: there is no past level yet.
  s.grids.d2t = s.grids.dt;
  print(s, " plot interval ", s.grids.plot, " sec or ", plan.nplot, " time steps");
  return plan;
}

}  // namespace kosa
