// The monotone advection of theta': flux-corrected transport (Zalesak 1979,
// J. Comput. Phys. 31) of the upwind-biased flux, in the leapfrog form of
// Zalesak's paper.
//
// 1. The low-order solution: the donor-cell (upwind) step over d2t from the
//    past level with the now level's winds, and the diffusion of the past
//    level.  It makes no new extrema when the Courant numbers and the
//    diffusion numbers together stay below 1.  The donor cell is written in
//    advective form, flux form plus theta'_past times the mass divergence:
//    the compressible step's winds are not exactly non-divergent, and a flux
//    form in a divergent wind makes extrema of its own.  The anelastic winds
//    are non-divergent, where the two forms agree.
// 2. The antidiffusive flux: the high-order flux (the centred flux of the now
//    level plus the upwind-biased departure, upwind_advection.h) minus the
//    low-order one, at every u face and w level.
// 3. The limiter: each cell's bounds are the extrema of the low-order
//    solution and the past level over the cell and its four neighbours; R+
//    (R-) is the fraction of the antidiffusive fluxes into (out of) the cell
//    that keeps it within them, and each flux is scaled by the smaller
//    fraction of the two cells it joins.
// 4. th_next = low-order solution - the limited fluxes' divergence; then the
//    base-state advection and the sources, which may make extrema of their
//    own, as the physics asks.
// Each pass runs over all levels before the next reads them; within a pass
// a level reads only the past and now levels and what earlier passes wrote.
#include <algorithm>
#include <cmath>

#include "dynamics/theta_levels.h"
#include "dynamics/upwind_advection.h"
#include "state/boundary.h"
#include "state/lateral.h"

namespace kosa {

namespace {

int face_order(int l, int first, int last) {
  if (l - 2 >= first && l + 3 <= last) return 5;
  if (l - 1 >= first && l + 2 <= last) return 3;
  return 2;
}

float plus(float v) { return std::max(v, 0.0f); }
float minus(float v) { return std::min(v, 0.0f); }

// The antidiffusive flux through a face with speed v (mass-weighted across
// levels) between the points L and R: high order minus donor cell.
float antidiffusive(int order, float v, const FacePoints& now, const FacePoints& past) {
  const float high = v * (0.5f * (now.l + now.r)) + upwind_departure(order, v, now, past);
  const float low = plus(v) * past.l + minus(v) * past.r;
  return high - low;
}

// The antidiffusive fluxes through w level k at the columns 2..nx-1, rows
// n[j], p[j] the levels k-3..k+2 of the now and past theta'.
template <int Order>
void vertical_antidiffusive(const float* const* n, const float* const* p, const float* __restrict w, float row_k,
                            int nx, float* __restrict az) {
  const float* __restrict n0 = n[0];
  const float* __restrict n1 = n[1];
  const float* __restrict n2 = n[2];
  const float* __restrict n3 = n[3];
  const float* __restrict n4 = n[4];
  const float* __restrict n5 = n[5];
  const float* __restrict p0 = p[0];
  const float* __restrict p1 = p[1];
  const float* __restrict p2 = p[2];
  const float* __restrict p3 = p[3];
  const float* __restrict p4 = p[4];
  const float* __restrict p5 = p[5];
  for (int i = 2; i <= nx - 1; ++i) {
    const FacePoints qn{n0[i], n1[i], n2[i], n3[i], n4[i], n5[i]};
    const FacePoints qp{p0[i], p1[i], p2[i], p3[i], p4[i], p5[i]};
    az[i] = antidiffusive(Order, row_k * w[i], qn, qp);
  }
}

// Pass 1 at level k: the low-order solution, the antidiffusive fluxes
// through the u faces 2..nx of the level (flux_x(i,k) through face i) and
// through its bottom w level (flux_z(i,k) through w level k).
void low_order_level(ModelState& s, const ThetaStep& t, int k) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const Columns c = columns(s);
  const Base& b = s.base;
  const Field2D& now = s.ptemp.th_now;
  const Field2D& past = s.ptemp.th_past;
  const float* tp = past.row(k);
  const float* tp_up = past.row(k + 1);
  const float* tp_dn = past.row(k - 1);
  const float* u = s.uwind.u_now.row(k);
  const float* w = s.wwind.w_now.row(k);
  const float* w_up = s.wwind.w_now.row(k + 1);
  float* low = s.monotone.low.row(k);
  float* ax = s.monotone.flux_x.row(k);
  float* az = s.monotone.flux_z.row(k);
  const float d2t = t.d2t, dx = s.grids.dx, dz_rou = s.grids.dz * b.rou[k];
  const float row_k = b.row[k], row_up = b.row[k + 1];
  // Through the u faces: speed u, between the columns i-1 and i; the faces
  // whose stencil lies within the row (its ghost columns hold the wrapped
  // ones on a periodic domain) in one loop that vectorises.
  const float* qn = now.row(k);
  const auto points = [&](const float* q, int l) -> FacePoints {
    return {q[c.wrap(l - 2)], q[c.wrap(l - 1)], q[c.wrap(l)], q[c.wrap(l + 1)], q[c.wrap(l + 2)], q[c.wrap(l + 3)]};
  };
  const auto edge = [&](int i) {
    const int l = i - 1;
    const int order = c.periodic ? 5 : face_order(l, 1, nx);
    ax[i] = order == 2 ? 0.0f : antidiffusive(order, u[i], points(qn, l), points(tp, l));
  };
  const int fast_first = 4, fast_last = nx - 2;  // l = i - 1 from 3 to nx - 3
  for (int i = 2; i <= std::min(nx, fast_first - 1); ++i) edge(i);
  for (int i = fast_first; i <= fast_last; ++i) {
    const int l = i - 1;
    const FacePoints n{qn[l - 2], qn[l - 1], qn[l], qn[l + 1], qn[l + 2], qn[l + 3]};
    const FacePoints p{tp[l - 2], tp[l - 1], tp[l], tp[l + 1], tp[l + 2], tp[l + 3]};
    ax[i] = antidiffusive(5, u[i], n, p);
  }
  for (int i = std::max(fast_first, fast_last + 1); i <= nx; ++i) edge(i);
  // Through w level k: mass flux row w, between the levels k-1 and k.
  const int order = face_order(k - 1, 1, nz);
  if (k == 2) {
    for (int i = 2; i <= nx - 1; ++i) az[i] = 0.0f;  // the ground
  } else {
    const int reach = order == 5 ? 2 : order == 3 ? 1 : 0;
    const float* n[6];
    const float* p[6];
    for (int j = 0; j < 6; ++j) {
      const int level = std::clamp(k - 3 + j, k - 1 - reach, k + reach);
      n[j] = now.row(level);
      p[j] = past.row(level);
    }
    if (order == 5) {
      vertical_antidiffusive<5>(n, p, w, row_k, nx, az);
    } else if (order == 3) {
      vertical_antidiffusive<3>(n, p, w, row_k, nx, az);
    } else {
      vertical_antidiffusive<2>(n, p, w, row_k, nx, az);
    }
  }
  // The donor cell in advective form, and the diffusion.
  // The neighbouring columns from the ghost columns, which hold the
  // neighbours across the period on a periodic domain.
  for (int i = 2; i <= nx - 1; ++i) {
    const int left = i - 1, right = i + 1;
    const float fx_right = plus(u[i + 1]) * tp[i] + minus(u[i + 1]) * tp[right];
    const float fx_left = plus(u[i]) * tp[left] + minus(u[i]) * tp[i];
    const float gz_up = plus(row_up * w_up[i]) * tp[i] + minus(row_up * w_up[i]) * tp_up[i];
    const float gz_dn = plus(row_k * w[i]) * tp_dn[i] + minus(row_k * w[i]) * tp[i];
    const float divergence = (u[i + 1] - u[i]) / dx + (row_up * w_up[i] - row_k * w[i]) / dz_rou;
    const float transport = (fx_right - fx_left) / dx + (gz_up - gz_dn) / dz_rou - tp[i] * divergence;
    const float diffusion = t.kx * (tp[right] - 2.0f * tp[i] + tp[left]) + t.kz * (tp_up[i] - 2.0f * tp[i] + tp_dn[i]);
    low[i] = tp[i] - d2t * transport + diffusion;
  }
  side_columns_at(s, s.monotone.low, k);
}

// Pass 2 at level k: the fractions R+ and R- of every cell.
void limits_level(ModelState& s, const ThetaStep& t, int k) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const Field2D& low = s.monotone.low;
  const Field2D& past = s.ptemp.th_past;
  const float* ax = s.monotone.flux_x.row(k);
  const float* az = s.monotone.flux_z.row(k);
  const float* az_up = s.monotone.flux_z.row(k + 1);
  float* rp = s.monotone.limit_up.row(k);
  float* rm = s.monotone.limit_down.row(k);
  const float cx = t.d2t / s.grids.dx, cz = t.d2t / (s.grids.dz * s.base.rou[k]);
  // The ghost levels are copies of their neighbours, beyond the ground and the lid.
  const int below = std::max(k - 1, 2), above = std::min(k + 1, nz - 1);
  const float* lo = low.row(k);
  const float* lo_dn = low.row(below);
  const float* lo_up = low.row(above);
  const float* pa = past.row(k);
  const float* pa_dn = past.row(below);
  const float* pa_up = past.row(above);
  for (int i = 2; i <= nx - 1; ++i) {
    const int left = i - 1, right = i + 1;  // the ghost columns of the fields hold the neighbours
    const float high =
        std::max({lo[i], pa[i], lo[left], pa[left], lo[right], pa[right], lo_dn[i], pa_dn[i], lo_up[i], pa_up[i]});
    const float small =
        std::min({lo[i], pa[i], lo[left], pa[left], lo[right], pa[right], lo_dn[i], pa_dn[i], lo_up[i], pa_up[i]});
    // What the fluxes would add and remove if they were not limited.
    const float in = cx * (plus(ax[i]) - minus(ax[i + 1])) + cz * (plus(az[i]) - minus(az_up[i]));
    const float out = cx * (plus(ax[i + 1]) - minus(ax[i])) + cz * (plus(az_up[i]) - minus(az[i]));
    const float room_up = high - lo[i], room_down = lo[i] - small;
    rp[i] = in > 0.0f ? std::min(1.0f, room_up / in) : 0.0f;
    rm[i] = out > 0.0f ? std::min(1.0f, room_down / out) : 0.0f;
  }
  side_columns_at(s, s.monotone.limit_up, k);
  side_columns_at(s, s.monotone.limit_down, k);
}

// The limited flux through a face from the cell `from` side (L) to R: a
// positive flux raises R and lowers L.
float limited(float a, float rp_l, float rm_l, float rp_r, float rm_r) {
  return a * (a >= 0.0f ? std::min(rp_r, rm_l) : std::min(rp_l, rm_r));
}

// Pass 3 at level k: th_next from the low-order solution and the limited fluxes.
void corrected_level(ModelState& s, const ThetaStep& t, int k) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const MonotoneWork& m = s.monotone;
  const float* __restrict low = m.low.row(k);
  const float* __restrict ax = m.flux_x.row(k);
  const float* __restrict az = m.flux_z.row(k);
  const float* __restrict az_up = m.flux_z.row(k + 1);
  const float* __restrict rp = m.limit_up.row(k);
  const float* __restrict rm = m.limit_down.row(k);
  // The levels beyond the ground and the lid take no flux (their rows are not read).
  const float* __restrict rp_dn = m.limit_up.row(std::max(k - 1, 2));
  const float* __restrict rm_dn = m.limit_down.row(std::max(k - 1, 2));
  const float* __restrict rp_up = m.limit_up.row(std::min(k + 1, nz - 1));
  const float* __restrict rm_up = m.limit_down.row(std::min(k + 1, nz - 1));
  const float bottom = k > 2 ? 1.0f : 0.0f, top = k < nz - 1 ? 1.0f : 0.0f;
  float* __restrict next = s.ptemp.th_next.row(k);
  const float cx = t.d2t / s.grids.dx, cz = t.d2t / (s.grids.dz * s.base.rou[k]);
  // The neighbouring columns' fractions from the ghost columns (across the
  // period on a periodic domain).
  for (int i = 2; i <= nx - 1; ++i) {
    const float fx_left = limited(ax[i], rp[i - 1], rm[i - 1], rp[i], rm[i]);
    const float fx_right = limited(ax[i + 1], rp[i], rm[i], rp[i + 1], rm[i + 1]);
    // The w levels k (from level k-1) and k+1 (to level k+1).
    const float fz_dn = bottom * limited(az[i], rp_dn[i], rm_dn[i], rp[i], rm[i]);
    const float fz_up = top * limited(az_up[i], rp[i], rm[i], rp_up[i], rm_up[i]);
    next[i] = low[i] - cx * (fx_right - fx_left) - cz * (fz_up - fz_dn);
  }
}

}  // namespace

void monotone_theta(ModelState& s, const ThetaStep& t) {
  const int nz = s.dsize.nz;
  for (int k = 2; k <= nz - 1; ++k) low_order_level(s, t, k);
  // No flux through the lid (w level nz).
  float* lid = s.monotone.flux_z.row(nz);
  for (int i = 1; i <= s.dsize.nx; ++i) lid[i] = 0.0f;
  for (int k = 2; k <= nz - 1; ++k) limits_level(s, t, k);
  for (int k = 2; k <= nz - 1; ++k) {
    corrected_level(s, t, k);
    theta_forcing_level(s, t, k);
    side_columns_at(s, s.ptemp.th_next, k);
  }
}

}  // namespace kosa
