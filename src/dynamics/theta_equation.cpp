// The theta' equation of both time steps: advection, base-state advection, the four thermal forcings, diffusion.
//
// Centred differences on the staggered grid, leapfrog in time: advection and
// forcing use the now level, the cooling-zone relaxation, the surface-flux
// air temperature and the diffusion the past level.  Each point is built in a
// fixed order (advection, heat sources, cooling zone, surface flux,
// diffusion), one single-precision operation after another as the terms are
// written; splitting a level into several passes over the row keeps that
// order, because no point reads another point's new value.
#include <algorithm>
#include <cmath>

#include "dynamics/dynamics.h"
#include "state/boundary.h"

namespace kosa {

namespace {

// Where theta' meets the winds of its cell (i,k):
//
//             w(i,k+1), row(k+1)
//          +-------^-------+
//          |               |
//   u(i,k) >   th(i,k)     > u(i+1,k)
//          |   rou(k)      |
//          +-------^-------+
//             w(i,k), row(k)

// The rows and level factors one level of the equation needs.
struct ThetaLevel {
  float* next;
  const float *past, *past_up, *past_down;  // th_past at k, k+1, k-1
  const float *now, *now_up, *now_down;     // th_now at k, k+1, k-1
  const float *u, *w, *w_up;                // u_now at k, w_now at k and k+1
  const float *hsrc, *sb_hsrc;
  float half_dtx;       // 0.5 dtx
  float half_dtz_rou;   // 0.5 (dtz/rou(k))
  float linear_advect;  // 0.5 dtx uinit(k), the linear form's factor
  float row_up, row_k;  // row(k+1), row(k)
  float dtheta_up;      // tinit(k+1) - tinit(k)
  float dtheta_down;    // tinit(k) - tinit(k-1)
  float d2t, h_fac, sb_fac;
  float kx, kz;  // d2t dkx/dx^2, d2t dkz/dz^2
};

// Advection, base-state advection and the two heat sources; with Diffuse the
// diffusion too, for levels where neither the cooling zone nor the surface
// flux comes between them.
template <bool Linear, bool Diffuse>
static void advect_heat_row(const ThetaLevel& L, int i_first, int i_last) {
  float* __restrict const next = L.next;
  const float* __restrict const tp = L.past;
  const float* __restrict const tp_up = L.past_up;
  const float* __restrict const tp_dn = L.past_down;
  const float* __restrict const tn = L.now;
  const float* __restrict const tn_up = L.now_up;
  const float* __restrict const tn_dn = L.now_down;
  const float* __restrict const u = L.u;
  const float* __restrict const w = L.w;
  const float* __restrict const w_up = L.w_up;
  const float* __restrict const hs = L.hsrc;
  const float* __restrict const sb = L.sb_hsrc;
  const float hx = L.half_dtx, hz = L.half_dtz_rou, lx = L.linear_advect;
  const float row_up = L.row_up, row_k = L.row_k;
  const float dth_up = L.dtheta_up, dth_dn = L.dtheta_down;
  const float d2t = L.d2t, h_fac = L.h_fac, sb_fac = L.sb_fac;
  const float kx = L.kx, kz = L.kz;
  for (int i = i_first; i <= i_last; ++i) {
    const float mass_up = row_up * w_up[i];
    const float mass_k = row_k * w[i];
    float t;
    if constexpr (Linear) {
      t = tp[i] - lx * (tn[i + 1] - tn[i - 1]);
    } else {
      const float flux_x = u[i + 1] * (tn[i + 1] + tn[i]) - u[i] * (tn[i] + tn[i - 1]);
      const float flux_z = mass_up * (tn_up[i] + tn[i]) - mass_k * (tn[i] + tn_dn[i]);
      t = tp[i] - hx * flux_x - hz * flux_z;
    }
    t = t - hz * (mass_up * dth_up + mass_k * dth_dn);
    t = t + d2t * hs[i] * h_fac + d2t * sb[i] * sb_fac;
    if constexpr (Diffuse) {
      t = t + kx * (tp[i + 1] - 2.0f * tp[i] + tp[i - 1]) + kz * (tp_up[i] - 2.0f * tp[i] + tp_dn[i]);
    }
    next[i] = t;
  }
}

// Relaxation towards -cz_ampl with the time constant cz_coolrate, from the past level.
static void cooling_row(float* __restrict next, const float* __restrict tp, float d2t_rinv, float cz_ampl, int i_first,
                        int i_last) {
  for (int i = i_first; i <= i_last; ++i) next[i] = next[i] - d2t_rinv * (cz_ampl + tp[i]);
}

// Bulk heat flux into the lowest level: only a ground warmer than the air
// heats, and the wind speed has a 5 m/s floor; the 2 sqrt(dT) term adds a
// convective velocity scale to the mean wind of the cell.
static void surface_flux_row(float* __restrict next, const float* __restrict tp, const float* __restrict u,
                             const float* __restrict tsurf, const float* __restrict addflx, float tinit2, float d2t_cdh,
                             float dz, int i_first, int i_last) {
  for (int i = i_first; i <= i_last; ++i) {
    float dT = tsurf[i] - (tinit2 + tp[i]);
    if (dT < 0.0f) dT = 0.0f;
    float V = 0.5f * std::fabs(u[i] + u[i + 1]);
    if (V < 5.0f) V = 5.0f;
    const float convective = 2.0f * std::sqrt(dT);
    next[i] = next[i] + d2t_cdh * addflx[i] * dT * std::sqrt(V * V + convective * convective) / dz;
  }
}

static void diffusion_row(const ThetaLevel& L, int i_first, int i_last) {
  float* __restrict const next = L.next;
  const float* __restrict const tp = L.past;
  const float* __restrict const tp_up = L.past_up;
  const float* __restrict const tp_dn = L.past_down;
  const float kx = L.kx, kz = L.kz;
  for (int i = i_first; i <= i_last; ++i) {
    next[i] = next[i] + kx * (tp[i + 1] - 2.0f * tp[i] + tp[i - 1]) + kz * (tp_up[i] - 2.0f * tp[i] + tp_dn[i]);
  }
}

}  // namespace

void theta_update(ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const Base& b = s.base;
  PTemp& th = s.ptemp;
  const float d2t = s.grids.d2t, dx = s.grids.dx, dz = s.grids.dz;
  const float dtx = s.leap.dtx, dtz = s.leap.dtz;
  const bool linear = s.model.linear == 1;

  const CoolzoneCase& cz = s.coolzone_case;
  const bool cooling = cz.icoolzone == 1;
  // The zone's columns clipped to the interior; the edges themselves are inside.
  const int cool_first = std::max(cz.icooll, 2), cool_last = std::min(cz.icoolr, nx - 1);
  const HeatfluxCase& hf = s.heatflux_case;
  const bool surface_flux = hf.ishflux == 1;

  ThetaLevel L{};
  L.half_dtx = 0.5f * dtx;
  L.d2t = d2t;
  L.h_fac = s.heatsrc_case.h_fac;
  L.sb_fac = s.seabreeze_case.sb_fac;
  L.kx = d2t * s.difus.dkx / (dx * dx);
  L.kz = d2t * s.difus.dkz / (dz * dz);

  for (int k = 2; k <= nz - 1; ++k) {
    L.next = th.th_next.row(k);
    L.past = th.th_past.row(k);
    L.past_up = th.th_past.row(k + 1);
    L.past_down = th.th_past.row(k - 1);
    L.now = th.th_now.row(k);
    L.now_up = th.th_now.row(k + 1);
    L.now_down = th.th_now.row(k - 1);
    L.u = s.uwind.u_now.row(k);
    L.w = s.wwind.w_now.row(k);
    L.w_up = s.wwind.w_now.row(k + 1);
    L.hsrc = s.heatsrc_case.hsrc.row(k);
    L.sb_hsrc = s.seabreeze_case.sb_hsrc.row(k);
    L.half_dtz_rou = 0.5f * (dtz / b.rou[k]);
    L.linear_advect = 0.5f * dtx * b.uinit[k];
    L.row_up = b.row[k + 1];
    L.row_k = b.row[k];
    L.dtheta_up = b.tinit[k + 1] - b.tinit[k];
    L.dtheta_down = b.tinit[k] - b.tinit[k - 1];

    const bool cool_here = cooling && (static_cast<float>(k) - 1.5f) * dz <= cz.cz_depth;
    const bool flux_here = surface_flux && k == 2;
    if (!cool_here && !flux_here) {
      if (linear) {
        advect_heat_row<true, true>(L, 2, nx - 1);
      } else {
        advect_heat_row<false, true>(L, 2, nx - 1);
      }
      continue;
    }
    // Cooling and surface flux come between the heat sources and the diffusion.
    if (linear) {
      advect_heat_row<true, false>(L, 2, nx - 1);
    } else {
      advect_heat_row<false, false>(L, 2, nx - 1);
    }
    if (cool_here) cooling_row(L.next, L.past, d2t * cz.cz_rinv, cz.cz_ampl, cool_first, cool_last);
    if (flux_here) {
      surface_flux_row(L.next, L.past, L.u, hf.tsurf.v, hf.addflx.v, b.tinit[2], d2t * hf.cdh, dz, 2, nx - 1);
    }
    diffusion_row(L, 2, nx - 1);
  }
  scalarbc(s, th.th_next);
}

}  // namespace kosa
