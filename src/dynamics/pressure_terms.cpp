// Forcings, right-hand sides, solves and accelerations of the pressure
// equation (1/(cp rho theta)) div(rho cp theta grad pi) = forcing, shared by
// the pressure decomposition and the anelastic step.
//
// The forcings are the momentum tendencies of the compressible step without
// the pressure gradient, divided by d2t; the right-hand sides are their
// density-weighted divergence over cp tinit at the scalar points, the same
// discrete divergence as in the pi' equation, so that the solution's pressure
// gradient cancels exactly the divergence the forcing would create.
#include "dynamics/pressure_terms.h"

#include <algorithm>

#include "io/stop.h"
#include "state/boundary.h"

namespace kosa {

void u_forcing(ModelState& s, MomentumForcing terms) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float dx = s.grids.dx, dz = s.grids.dz, cstar = s.constants.cstar;
  const Base& base = s.base;
  const float cx = 0.25f / dx;
  const float kx = s.difus.dkx / (dx * dx), kz = s.difus.dkz / (dz * dz);
  const float s_fac = s.strfcn_case.s_fac;
  for (int k = 2; k <= nz - 1; ++k) {
    const float* u = s.uwind.u_now.row(k);
    const float* u_above = s.uwind.u_now.row(k + 1);
    const float* u_below = s.uwind.u_now.row(k - 1);
    const float* w = s.wwind.w_now.row(k);
    const float* w_above = s.wwind.w_now.row(k + 1);
    const float* past = s.uwind.u_past.row(k);
    float* advu = s.blktr.advu.row(k);

    // Boundary faces: the radiation condition as a rate, from past-level
    // differences; a speed into the domain gives 0.
    const float c_left = std::min(u[2] - cstar, 0.0f);
    advu[2] = -(c_left / dx) * (past[3] - past[2]);
    const float c_right = std::max(u[nx] + cstar, 0.0f);
    advu[nx] = -(c_right / dx) * (past[nx] - past[nx - 1]);

    const float cz = 0.25f / (base.rou[k] * dz);
    const float row_top = base.row[k + 1], row_bottom = base.row[k];
    if (terms == MomentumForcing::advection) {
      for (int i = 3; i <= nx - 1; ++i) {
        const float east = u[i + 1] + u[i], west = u[i] + u[i - 1];
        advu[i] =
            -cx * (east * east - west * west) - cz * (row_top * (w_above[i - 1] + w_above[i]) * (u_above[i] + u[i]) -
                                                      row_bottom * (w[i - 1] + w[i]) * (u[i] + u_below[i]));
      }
    } else {
      const float* str = s.strfcn_case.str.row(k);
      const float* str_above = s.strfcn_case.str.row(k + 1);
      const float* past_above = s.uwind.u_past.row(k + 1);
      const float* past_below = s.uwind.u_past.row(k - 1);
      const float sf = s_fac / (base.rou[k] * dz);
      const float u_base = base.uinit[k], u_base_above = base.uinit[k + 1], u_base_below = base.uinit[k - 1];
      for (int i = 3; i <= nx - 1; ++i) {
        const float east = u[i + 1] + u[i], west = u[i] + u[i - 1];
        advu[i] = -cx * (east * east - west * west) -
                  cz * (row_top * (w_above[i - 1] + w_above[i]) * (u_above[i] + u[i]) -
                        row_bottom * (w[i - 1] + w[i]) * (u[i] + u_below[i])) -
                  sf * (str_above[i] - str[i]) + kx * (past[i + 1] - 2.0f * past[i] + past[i - 1]) +
                  kz * ((past_above[i] - u_base_above) - 2.0f * (past[i] - u_base) + (past_below[i] - u_base_below));
      }
    }
  }
}

void w_forcing(ModelState& s, MomentumForcing terms) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float dx = s.grids.dx, dz = s.grids.dz;
  const Base& base = s.base;
  const float cx = 0.25f / dx;
  const float kx = s.difus.dkx / (dx * dx), kz = s.difus.dkz / (dz * dz);
  const float s_fac = s.strfcn_case.s_fac;
  for (int k = 3; k <= nz - 1; ++k) {
    const float* u = s.uwind.u_now.row(k);
    const float* u_below = s.uwind.u_now.row(k - 1);
    const float* w = s.wwind.w_now.row(k);
    const float* w_above = s.wwind.w_now.row(k + 1);
    const float* w_below = s.wwind.w_now.row(k - 1);
    float* advw = s.blktr.advw.row(k);
    const float cz = 0.25f / (base.row[k] * dz);
    const float rou_here = base.rou[k], rou_below = base.rou[k - 1];
    if (terms == MomentumForcing::advection) {
      for (int i = 2; i <= nx - 1; ++i) {
        const float up = w_above[i] + w[i], down = w[i] + w_below[i];
        advw[i] = -cx * ((u_below[i + 1] + u[i + 1]) * (w[i + 1] + w[i]) - (u_below[i] + u[i]) * (w[i] + w[i - 1])) -
                  cz * (rou_here * (up * up) - rou_below * (down * down));
      }
    } else {
      const float* str = s.strfcn_case.str.row(k);
      const float* past = s.wwind.w_past.row(k);
      const float* past_above = s.wwind.w_past.row(k + 1);
      const float* past_below = s.wwind.w_past.row(k - 1);
      const float sf = s_fac / (base.row[k] * dx);
      for (int i = 2; i <= nx - 1; ++i) {
        const float up = w_above[i] + w[i], down = w[i] + w_below[i];
        advw[i] = -cx * ((u_below[i + 1] + u[i + 1]) * (w[i + 1] + w[i]) - (u_below[i] + u[i]) * (w[i] + w[i - 1])) -
                  cz * (rou_here * (up * up) - rou_below * (down * down)) + sf * (str[i + 1] - str[i]) +
                  kx * (past[i + 1] - 2.0f * past[i] + past[i - 1]) +
                  kz * (past_above[i] - 2.0f * past[i] + past_below[i]);
      }
    }
  }
}

void buoyancy_at_w(ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float half_g = 0.5f * s.constants.g;
  for (int k = 3; k <= nz - 1; ++k) {
    const float* th = s.ptemp.th_now.row(k);
    const float* th_below = s.ptemp.th_now.row(k - 1);
    float* buoyw = s.blktr.buoyw.row(k);
    const float theta = s.base.tinit[k], theta_below = s.base.tinit[k - 1];
    for (int i = 2; i <= nx - 1; ++i) buoyw[i] = half_g * (th[i] / theta + th_below[i] / theta_below);
  }
}

void pressure_right_hand_sides(ModelState& s, bool with_past_divergence) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float dx = s.grids.dx, dz = s.grids.dz, cp = s.constants.cp, d2t = s.grids.d2t;
  const Base& base = s.base;
  Blktr& b = s.blktr;
  for (int k = 2; k <= nz - 1; ++k) {
    const float* buoy = b.buoyw.row(k);
    const float* buoy_above = b.buoyw.row(k + 1);
    const float* advu = b.advu.row(k);
    const float* advw = b.advw.row(k);
    const float* advw_above = b.advw.row(k + 1);
    // Scalar point (i,k) is solver element (i-1, k-1).
    float* rhsb = b.rhsb.row(k - 1);
    float* rhsd = b.rhsd.row(k - 1);
    float* rhst = b.rhst.row(k - 1);
    const float row_top = base.row[k + 1], row_bottom = base.row[k];
    const float buoyancy_denominator = dz * base.rou[k] * cp * base.tinit[k];
    const float dz_rou = dz * base.rou[k];
    const float cp_theta = cp * base.tinit[k];
    for (int i = 2; i <= nx - 1; ++i) {
      rhsb[i - 1] = (row_top * buoy_above[i] - row_bottom * buoy[i]) / buoyancy_denominator;
      rhsd[i - 1] =
          ((advu[i + 1] - advu[i]) / dx + (row_top * advw_above[i] - row_bottom * advw[i]) / dz_rou) / cp_theta;
    }
    if (!with_past_divergence) {
      for (int i = 2; i <= nx - 1; ++i) rhst[i - 1] = rhsb[i - 1] + rhsd[i - 1];
    } else {
      const float* u_past = s.uwind.u_past.row(k);
      const float* w_past = s.wwind.w_past.row(k);
      const float* w_past_above = s.wwind.w_past.row(k + 1);
      const float cp_theta_d2t = cp * base.tinit[k] * d2t;
      for (int i = 2; i <= nx - 1; ++i)
        rhst[i - 1] =
            rhsb[i - 1] + rhsd[i - 1] +
            ((u_past[i + 1] - u_past[i]) / dx + (row_top * w_past_above[i] - row_bottom * w_past[i]) / dz_rou) /
                cp_theta_d2t;
    }
  }
}

void solve_pressure_equation(ModelState& s, Field2D& rhs, const char* label) {
  Blktr& b = s.blktr;
  int ierror = 0;
  b.blktri(1, 1, s.dsize.nz - 2, b.an.data(), b.bn.data(), b.cn.data(), 1, s.dsize.nx - 2, b.am.data(), b.bm.data(),
           b.cm.data(), nxm, rhs.data(), ierror, b.wa.data());
  if (ierror != 0) {
    print(s, label, ierror);
    stop("blktri");
  }
}

void pressure_from_solution(const ModelState& s, const Field2D& solution, Field2D& p) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float first = solution(1, 1);
  for (int k = 2; k <= nz - 1; ++k) {
    const float* x = solution.row(k - 1);  // solver element (i-1, k-1) of scalar point (i,k)
    float* out = p.row(k);
    for (int i = 2; i <= nx - 1; ++i) out[i] = x[i - 1] - first;
  }
}

void pressure_accelerations(ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float dx = s.grids.dx, dz = s.grids.dz, cp = s.constants.cp;
  const float half_g = 0.5f * s.constants.g;
  const Base& base = s.base;
  Accel& a = s.accel;

  // Horizontal: the pressure gradient across the u face between columns i-1
  // and i, weighted as in the u equation.
  for (int k = 2; k <= nz - 1; ++k) {
    const float* pdyn = s.blktr.pdyn.row(k);
    const float* pbyc = s.blktr.pbyc.row(k);
    float* dudtd = a.dudtd.row(k);
    float* dudtb = a.dudtb.row(k);
    float* dudtt = a.dudtt.row(k);
    const float weight = -cp * base.tinit[k];
    // One loop per field: few enough pointers for the vectoriser's alias checks.
    for (int i = 2; i <= nx - 1; ++i) dudtd[i] = weight * (pdyn[i] - pdyn[i - 1]) / dx;
    for (int i = 2; i <= nx - 1; ++i) dudtb[i] = weight * (pbyc[i] - pbyc[i - 1]) / dx;
    for (int i = 2; i <= nx - 1; ++i) dudtt[i] = dudtd[i] + dudtb[i];
  }
  scalarbc(s, a.dudtb);
  scalarbc(s, a.dudtd);
  scalarbc(s, a.dudtt);

  // Vertical: the gradient across w level k, weighted as in the w equation;
  // the buoyancy pressure's part carries the buoyancy itself.
  for (int k = 3; k <= nz - 1; ++k) {
    const float* pdyn = s.blktr.pdyn.row(k);
    const float* pdyn_below = s.blktr.pdyn.row(k - 1);
    const float* pbyc = s.blktr.pbyc.row(k);
    const float* pbyc_below = s.blktr.pbyc.row(k - 1);
    const float* th = s.ptemp.th_now.row(k);
    const float* th_below = s.ptemp.th_now.row(k - 1);
    float* dwdtd = a.dwdtd.row(k);
    float* dwdtb = a.dwdtb.row(k);
    float* dwdtt = a.dwdtt.row(k);
    const float pw = -0.5f * cp * (base.tinit[k] + base.tinit[k - 1]) / dz;
    const float theta = base.tinit[k], theta_below = base.tinit[k - 1];
    for (int i = 2; i <= nx - 1; ++i) dwdtd[i] = pw * (pdyn[i] - pdyn_below[i]);
    for (int i = 2; i <= nx - 1; ++i)
      dwdtb[i] = pw * (pbyc[i] - pbyc_below[i]) + half_g * (th[i] / theta + th_below[i] / theta_below);
    for (int i = 2; i <= nx - 1; ++i) dwdtt[i] = dwdtd[i] + dwdtb[i];
  }
  wbc(s, a.dwdtb);
  wbc(s, a.dwdtd);
  wbc(s, a.dwdtt);
}

}  // namespace kosa
