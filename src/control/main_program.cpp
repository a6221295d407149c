// The main program: start-up, the time loop, the end of a run.
#include "control/main_program.h"

#include <cmath>

#include "control/blow_up.h"
#include "control/interrupts.h"
#include "control/readnl.h"
#include "control/run_plan.h"
#include "dynamics/dynamics.h"
#include "forcing/cases.h"
#include "io/stop.h"
#include "output/grads.h"
#include "solver/pressure_operator.h"
#include "state/boundary.h"
#include "state/sounding.h"

namespace kosa {

namespace {

std::string trimmed(const std::string& name) {
  auto end = name.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

// The three diagnostic lines of an output time.
void print_diagnostics(ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  float thmax = 0.0f, ith = 0.0f;
  int kth = 0;
  float wmax = 0.0f, iw = 0.0f, kw = 0.0f;
  float umax = 0.0f;
  for (int k = 1; k <= nz; ++k) {
    const float* th = s.ptemp.th_now.row(k);
    const float* w = s.wwind.w_now.row(k);
    const float* u = s.uwind.u_now.row(k);
    for (int i = 1; i <= nx; ++i) {
      // Strictly larger only: ties keep the first point in k-outer, i-inner order.
      if (std::fabs(th[i]) > thmax) {
        thmax = std::fabs(th[i]);
        ith = static_cast<float>(i);
        kth = k;
      }
      if (std::fabs(w[i]) > wmax) {
        wmax = std::fabs(w[i]);
        iw = static_cast<float>(i);
        kw = static_cast<float>(k);
      }
      if (std::fabs(u[i]) > umax) umax = std::fabs(u[i]);
    }
  }
  float thsum = 0.0f;
  for (int i = 2; i <= nx - 1; ++i) {
    for (int k = 2; k <= nz - 1; ++k) {
      thsum = thsum + s.ptemp.th_now(i, k) * s.base.rou[k] * s.grids.dx * s.grids.dz;
    }
  }
  print(s, " time ", s.grids.time, " thmax ", thmax, ith, kth);
  print(s, " wmax ", wmax, iw, kw, " thsum ", thsum);
  print(s, " umax ", umax);
}

// Start-up steps 7 and 8: the pressure operator and the solver's
// initialisation, whose error code is only printed.
void start_pressure_solver(ModelState& s) {
  const int ierror = initialise_pressure_solver(s);
  s.units.console->record(" blktri initial ier = " + io::fmt_i(ierror, 1) + " wa(1) is " +
                          io::fmt_e(s.blktr.wa[0], 15, 6));
}

// One run per case name and directory; both output files named and their
// places checked.  Nothing on disk changes yet but the lock file: the files
// are made when the first output time is written.
void open_output_files(ModelState& s) {
  const std::string ctl = trimmed(s.grads.ctlfile), dat = trimmed(s.grads.datfile);
  s.units.lock.acquire(ctl.substr(0, ctl.size() - 4) + ".lock", ctl + " and " + dat);
  s.units.ctl.open(ctl);
  s.units.dat.open(dat);
}

// An output time: the fields appended, the pair on disk made to agree, then
// the stop of a run whose fields are no longer numbers.
void write_output_time(ModelState& s, int nplot, bool diagnostics) {
  prepare_grads(s);
  commit_output_time(s, nplot);
  if (diagnostics) print_diagnostics(s);
  stop_if_blown_up(s);
}

}  // namespace

void main_program(ModelState& s) {
  // 1. Configuration; a configuration error stops before any file is opened.
  readnl(s);
  // From here on an interrupt ends the run at the next step boundary.
  arm_interrupts();
  // 2. Both output files, named after the case.
  open_output_files(s);
  // 3.
  s.grads.nwrite = 0;
  // 4-5. Base state and initial fields, then the reset of the work fields.
  sounding(s);
  zeroit(s);
  // 6. The case routines, each when its switch is on, in this order.
  if (s.thermal_case.ithermal == 1) thermal(s);
  if (s.heatflux_case.ishflux == 1) surface(s);
  if (s.strfcn_case.istrfcn == 1) streamfcn(s);
  if (s.heatsrc_case.ihsrc == 1) heatsrc(s);
  if (s.seabreeze_case.iseabreeze == 1) seabreeze(s);
  if (s.coolzone_case.icoolzone > 0) coolzone(s);
  // 7-8. Pressure operator and solver initialisation; the error code is only printed.
  start_pressure_solver(s);
  // 9. The anelastic model has no linearised form.
  if (s.model.linear == 1) {
    if (s.comp.ianelastic == 1) stop(" anelastic - nonlinear");
    s.blktr.ipressure = 0;
  }
  // 10-11. The initial pressure field, diagnosed when a decomposition is wanted.
  if (s.blktr.ipressure == 1 || s.comp.ianelastic == 1) pressure(s);
  print(s, " using blktri to get initial pressure field");
  // 12-13. ptot is still zero from zeroit when pressure did not run.
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  for (int k = 2; k <= nz - 1; ++k) {
    for (int i = 2; i <= nx - 1; ++i) {
      s.piprt.pi_now(i, k) = s.blktr.ptot(i, k);
      s.piprt.pi_past(i, k) = s.blktr.ptot(i, k);
    }
  }
  scalarbc(s, s.piprt.pi_now);
  scalarbc(s, s.piprt.pi_past);
  // 14. The first output time shows the initial state.
  const int nplot = steps_between_outputs(s.grids);
  const int steps = steps_of_run(s.grids);
  stop_if_interrupted(s, 0, steps);
  s.grids.time = 0.0f;
  write_output_time(s, nplot, false);
  // 15-16. d2t is dt on the first step: there is no past level yet.
  s.grids.d2t = s.grids.dt;
  print(s, " plot interval ", s.grids.plot, " sec or ", nplot, " time steps");

  // The time loop.  The number of steps is fixed here and the time of step n
  // is n dt: adding dt up in single precision would drift, and could miss
  // timend or stand still below it.
  for (int n = 1; n <= steps; ++n) {
    stop_if_interrupted(s, n - 1, steps);
    s.grids.time = time_of_step(n, s.grids.dt);
    s.leap.dtx = s.grids.d2t / s.grids.dx;
    s.leap.dtz = s.grids.d2t / s.grids.dz;
    s.heatsrc_case.h_fac = 1.0f + 0.25f * std::sin(s.heatsrc_case.h_freq * s.grids.time);
    s.seabreeze_case.sb_fac = std::sin(s.seabreeze_case.sb_omega * s.grids.time);
    s.strfcn_case.s_fac = std::cos(s.strfcn_case.s_omega * s.grids.time);
    if (s.comp.ianelastic == 1) {
      anelastic(s);
    } else {
      leapfrog(s);
    }
    if (nplot > 0 && n % nplot == 0) write_output_time(s, nplot, true);
    s.grids.d2t = 2.0f * s.grids.dt;
  }

  // End of run: the control file, the banner, a stop without text.
  write_to_grads_ctl(s, s.dsize.nx, s.dsize.nz, nplot);
  print(s, " =========================================== ");
  print(s, "  normal model stop");
  print(s, " =========================================== ");
  stop();
}

}  // namespace kosa
