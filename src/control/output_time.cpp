// An output time: the fields appended to the data file and the diagnostics.
#include <cmath>

#include "control/blow_up.h"
#include "control/field_peak.h"
#include "control/time_loop.h"
#include "control/version.h"
#include "io/print.h"
#include "output/grads.h"
#include "output/run_metadata.h"
#include "state/run_observer.h"

namespace kosa {

namespace {

// The three diagnostic lines: the largest |theta'|, |w| and |u| with where
// the first two lie, and the density-weighted sum of theta' over the interior.
void print_diagnostics(ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  ThreadTeam* const team = parallel_team(s);
  const FieldPeak th = largest_magnitude(s.ptemp.th_now, nx, nz, true, team);
  const FieldPeak w = largest_magnitude(s.wwind.w_now, nx, nz, true, team);
  const float thmax = th.magnitude, ith = static_cast<float>(th.i);
  const int kth = th.k;
  const float wmax = w.magnitude, iw = static_cast<float>(w.i), kw = static_cast<float>(w.k);
  const float umax = largest_magnitude(s.uwind.u_now, nx, nz, false, team).magnitude;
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

}  // namespace

void write_output_time(ModelState& s, const RunPlan& plan, OutputTime when) {
  prepare_grads(s);
  commit_output_time(s, plan.nplot);
  // The metadata lists only output times that are on disk.
  record_output_time(s, plan.nplot, plan.total_steps, version());
  if (when == OutputTime::after_step) print_diagnostics(s);
  stop_if_blown_up(s);
  if (s.units.observer != nullptr) s.units.observer->output_time(s);
}

}  // namespace kosa
