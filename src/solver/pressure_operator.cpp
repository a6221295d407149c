// The pressure operator: x and z coefficients of the separable elliptic
// equation that the anelastic step and the pressure decomposition solve.
//
// Unknown (i,j) is the scalar point (i+1, j+1).  The z fluxes through w level
// k are weighted with row(k) times the mean of the two neighbouring tinit,
// the same weights as the pressure-gradient terms of the w equation, and their
// difference is divided by rou(k) tinit(k) of the scalar level, so that
// cp tinit(k) times the operator is the divergence of the pressure-gradient
// acceleration.  Every row sums to zero: the end rows are zero-gradient rows.
#include "solver/pressure_operator.h"
#include "solver/blktri.h"
#include "state/lateral.h"

namespace kosa {

void assemble_pressure_operator(ModelState& s) {
  Blktr& b = s.blktr;
  const Base& base = s.base;
  const int m = s.dsize.nx - 2, n = s.dsize.nz - 2;
  const float dx = s.grids.dx, dz = s.grids.dz;

  // x direction: the uniform second difference, zero-gradient ends.
  for (int i = 1; i <= m; ++i) {
    b.am[i] = 1.0f / (dx * dx);
    b.cm[i] = 1.0f / (dx * dx);
    b.bm[i] = -2.0f / (dx * dx);
  }
  // Periodic sides couple the first and the last column across the period;
  // open ones close the end rows with zero gradients.
  const bool periodic = periodic_sides(s);
  if (m >= 1 && !periodic) {  // a grid without interior columns has no rows to close
    b.bm[1] = -b.cm[1];
    b.bm[m] = -b.am[m];
    b.am[1] = 0.0f;
    b.cm[m] = 0.0f;
  }

  // z direction: row j is grid level k = j + 1.
  for (int j = 1; j <= n; ++j) {
    const int k = j + 1;
    const float q = 1.0f / (base.rou[k] * base.tinit[k] * dz);
    b.an[j] = j == 1 ? 0.0f : q * (0.5f * base.row[k]) * (base.tinit[k] + base.tinit[k - 1]) / dz;
    b.cn[j] = j == n ? 0.0f : q * (0.5f * base.row[k + 1]) * (base.tinit[k] + base.tinit[k + 1]) / dz;
    b.bn[j] = -b.an[j] - b.cn[j];
  }
}

int initialise_pressure_solver(ModelState& s) {
  assemble_pressure_operator(s);
  Blktr& b = s.blktr;
  // The solves run on the run's team, whose transforms are planned here.
  b.blktri->set_team(parallel_team(s));
  int ierror = 0;
  (*b.blktri)(0, 1, s.dsize.nz - 2, b.an.data(), b.bn.data(), b.cn.data(), x_period_flag(s), s.dsize.nx - 2,
              b.am.data(), b.bm.data(), b.cm.data(), b.yinit.stride(), b.yinit.data(), ierror, b.wa.data());
  return ierror;
}

}  // namespace kosa
