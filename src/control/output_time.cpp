// An output time: the fields appended to the data file and the diagnostics.
#include <cmath>

#include "control/blow_up.h"
#include "control/time_loop.h"
#include "control/version.h"
#include "io/print.h"
#include "output/grads.h"
#include "output/run_metadata.h"

namespace kosa {

namespace {

// The three diagnostic lines: the largest |theta'|, |w| and |u| with where
// the first two lie, and the density-weighted sum of theta' over the interior.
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

}  // namespace

void write_output_time(ModelState& s, const RunPlan& plan, OutputTime when) {
  prepare_grads(s);
  commit_output_time(s, plan.nplot);
  // The metadata lists only output times that are on disk.
  record_output_time(s, plan.nplot, plan.total_steps, version());
  if (when == OutputTime::after_step) print_diagnostics(s);
  stop_if_blown_up(s);
}

}  // namespace kosa
