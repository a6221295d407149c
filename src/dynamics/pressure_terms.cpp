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

#include "dynamics/source_rows.h"
#include "dynamics/stencils.h"
#include "io/print.h"
#include "io/stop.h"
#include "solver/blktri.h"
#include "state/boundary.h"

namespace kosa {

namespace {

// advu at level k.  The boundary faces hold the radiation condition as a
// rate, from past-level differences; the interior faces the advection and,
// for the whole tendency, the momentum source and the diffusion.
template <MomentumForcing Terms>
void u_forcing_level(ModelState& s, int k) {
  using namespace stencil;
  const int nx = s.dsize.nx;
  const float dx = s.grids.dx, dz = s.grids.dz, cstar = s.constants.cstar;
  const Base& base = s.base;
  const float* __restrict const u = s.uwind.u_now.row(k);
  const float* __restrict const u_above = s.uwind.u_now.row(k + 1);
  const float* __restrict const u_below = s.uwind.u_now.row(k - 1);
  const float* __restrict const w = s.wwind.w_now.row(k);
  const float* __restrict const w_above = s.wwind.w_now.row(k + 1);
  const float* __restrict const past = s.uwind.u_past.row(k);
  const float* __restrict const past_above = s.uwind.u_past.row(k + 1);
  const float* __restrict const past_below = s.uwind.u_past.row(k - 1);
  const float* __restrict const str = streamfunction_row(s, k);
  const float* __restrict const str_above = streamfunction_row(s, k + 1);
  float* __restrict const advu = s.blktr.advu.row(k);

  advu[2] = -(outflow_speed_left(u[2], cstar) / dx) * (past[3] - past[2]);
  advu[nx] = -(outflow_speed_right(u[nx], cstar) / dx) * (past[nx] - past[nx - 1]);

  const float cx = 0.25f / dx;
  const float cz = 0.25f / (base.rou[k] * dz);
  const float row_top = base.row[k + 1], row_bottom = base.row[k];
  const float sf = s.strfcn_case.s_fac / (base.rou[k] * dz);
  const float kx = s.difus.dkx / (dx * dx), kz = s.difus.dkz / (dz * dz);
  const float u_base = base.uinit[k], u_base_above = base.uinit[k + 1], u_base_below = base.uinit[k - 1];
  for (int i = 3; i <= nx - 1; ++i) {
    const float advection =
        -cx * flux_x_at_u(u, u, i) - cz * flux_z_at_u(row_top, w_above, row_bottom, w, u_above, u, u_below, i);
    if constexpr (Terms == MomentumForcing::advection) {
      advu[i] = advection;
    } else {
      advu[i] = advection - sf * (str_above[i] - str[i]) + kx * dxx(past, i) +
                kz * dzz_departure(past_above, past, past_below, u_base_above, u_base, u_base_below, i);
    }
  }
}

// advw at level k, interior columns.
template <MomentumForcing Terms>
void w_forcing_level(ModelState& s, int k) {
  using namespace stencil;
  const int nx = s.dsize.nx;
  const float dx = s.grids.dx, dz = s.grids.dz;
  const Base& base = s.base;
  const float* __restrict const u = s.uwind.u_now.row(k);
  const float* __restrict const u_below = s.uwind.u_now.row(k - 1);
  const float* __restrict const w = s.wwind.w_now.row(k);
  const float* __restrict const w_above = s.wwind.w_now.row(k + 1);
  const float* __restrict const w_below = s.wwind.w_now.row(k - 1);
  const float* __restrict const past = s.wwind.w_past.row(k);
  const float* __restrict const past_above = s.wwind.w_past.row(k + 1);
  const float* __restrict const past_below = s.wwind.w_past.row(k - 1);
  const float* __restrict const str = streamfunction_row(s, k);
  float* __restrict const advw = s.blktr.advw.row(k);
  const float cx = 0.25f / dx;
  const float cz = 0.25f / (base.row[k] * dz);
  const float rou_here = base.rou[k], rou_below = base.rou[k - 1];
  const float sf = s.strfcn_case.s_fac / (base.row[k] * dx);
  const float kx = s.difus.dkx / (dx * dx), kz = s.difus.dkz / (dz * dz);
  for (int i = 2; i <= nx - 1; ++i) {
    const float advection =
        -cx * flux_x_at_w(u, u_below, w, i) - cz * flux_z_at_w(rou_here, rou_below, w_above, w, w_below, i);
    if constexpr (Terms == MomentumForcing::advection) {
      advw[i] = advection;
    } else {
      advw[i] = add_diffusion(advection + sf * (str[i + 1] - str[i]), kx, kz, past_above, past, past_below, i);
    }
  }
}

}  // namespace

void u_forcing(ModelState& s, MomentumForcing terms) {
  for (int k = 2; k <= s.dsize.nz - 1; ++k) {
    if (terms == MomentumForcing::advection) {
      u_forcing_level<MomentumForcing::advection>(s, k);
    } else {
      u_forcing_level<MomentumForcing::full_tendency>(s, k);
    }
  }
}

void w_forcing(ModelState& s, MomentumForcing terms) {
  for (int k = 3; k <= s.dsize.nz - 1; ++k) {
    if (terms == MomentumForcing::advection) {
      w_forcing_level<MomentumForcing::advection>(s, k);
    } else {
      w_forcing_level<MomentumForcing::full_tendency>(s, k);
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
    for (int i = 2; i <= nx - 1; ++i)
      buoyw[i] = half_g * stencil::theta_ratio_at_w(th, th_below, theta, theta_below, i);
  }
}

namespace {

// One level of the right-hand sides.  The buoyancy and dynamic parts are
// stored only when their own solves follow (StoreParts); rhst is their sum
// either way, with the past wind's divergence when PastDivergence.
template <bool StoreParts, bool PastDivergence>
void right_hand_sides_level(ModelState& s, int k) {
  const int nx = s.dsize.nx;
  const float dx = s.grids.dx, dz = s.grids.dz, cp = s.constants.cp, d2t = s.grids.d2t;
  const Base& base = s.base;
  Blktr& b = s.blktr;
  const float* __restrict const buoy = b.buoyw.row(k);
  const float* __restrict const buoy_above = b.buoyw.row(k + 1);
  const float* __restrict const advu = b.advu.row(k);
  const float* __restrict const advw = b.advw.row(k);
  const float* __restrict const advw_above = b.advw.row(k + 1);
  const float* __restrict const u_past = s.uwind.u_past.row(k);
  const float* __restrict const w_past = s.wwind.w_past.row(k);
  const float* __restrict const w_past_above = s.wwind.w_past.row(k + 1);
  // Scalar point (i,k) is solver element (i-1, k-1).
  float* __restrict const rhsb = b.rhsb.row(k - 1);
  float* __restrict const rhsd = b.rhsd.row(k - 1);
  float* __restrict const rhst = b.rhst.row(k - 1);
  const float row_top = base.row[k + 1], row_bottom = base.row[k];
  const float buoyancy_denominator = dz * base.rou[k] * cp * base.tinit[k];
  const float dz_rou = dz * base.rou[k];
  const float cp_theta = cp * base.tinit[k];
  const float cp_theta_d2t = cp * base.tinit[k] * d2t;
  for (int i = 2; i <= nx - 1; ++i) {
    const float buoyancy_part =
        stencil::mass_difference_z(row_top, buoy_above, row_bottom, buoy, i) / buoyancy_denominator;
    const float dynamic_part =
        stencil::mass_divergence(advu, advw_above, advw, row_top, row_bottom, dx, dz_rou, i) / cp_theta;
    if constexpr (StoreParts) {
      rhsb[i - 1] = buoyancy_part;
      rhsd[i - 1] = dynamic_part;
    }
    if constexpr (PastDivergence) {
      rhst[i - 1] =
          buoyancy_part + dynamic_part +
          stencil::mass_divergence(u_past, w_past_above, w_past, row_top, row_bottom, dx, dz_rou, i) / cp_theta_d2t;
    } else {
      rhst[i - 1] = buoyancy_part + dynamic_part;
    }
  }
}

template <bool StoreParts, bool PastDivergence>
void right_hand_sides(ModelState& s) {
  for (int k = 2; k <= s.dsize.nz - 1; ++k) right_hand_sides_level<StoreParts, PastDivergence>(s, k);
}

}  // namespace

void pressure_right_hand_sides(ModelState& s, bool with_past_divergence, bool store_parts) {
  if (store_parts) {
    with_past_divergence ? right_hand_sides<true, true>(s) : right_hand_sides<true, false>(s);
  } else {
    with_past_divergence ? right_hand_sides<false, true>(s) : right_hand_sides<false, false>(s);
  }
}

void solve_pressure_equation(ModelState& s, Field2D& rhs, const char* label) {
  Blktr& b = s.blktr;
  int ierror = 0;
  (*b.blktri)(1, 1, s.dsize.nz - 2, b.an.data(), b.bn.data(), b.cn.data(), 1, s.dsize.nx - 2, b.am.data(), b.bm.data(),
              b.cm.data(), field_stride, rhs.data(), ierror, b.wa.data());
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
      dwdtb[i] =
          pw * (pbyc[i] - pbyc_below[i]) + half_g * stencil::theta_ratio_at_w(th, th_below, theta, theta_below, i);
    for (int i = 2; i <= nx - 1; ++i) dwdtt[i] = dwdtd[i] + dwdtb[i];
  }
  wbc(s, a.dwdtb);
  wbc(s, a.dwdtd);
  wbc(s, a.dwdtt);
}

}  // namespace kosa
