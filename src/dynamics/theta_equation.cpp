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

#include "dynamics/absorbing_layer.h"
#include "dynamics/dynamics.h"
#include "dynamics/source_rows.h"
#include "dynamics/stencils.h"
#include "dynamics/theta_levels.h"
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

// Advection, base-state advection and the two heat sources at level k; with
// Diffuse the diffusion too, for levels where neither the cooling zone nor
// the surface flux comes between them.  The rows go into __restrict locals so
// that the loop vectorises without alias checks.  Without Advect th_next
// holds the transported and diffused theta' already (the monotone
// advection's), and the level adds the base-state advection and the sources.
template <bool Linear, bool Diffuse, bool Heat, bool Seabreeze, bool Advect = true>
void advect_heat_level(ModelState& s, const ThetaStep& f, int k) {
  const LevelRows r(f.stride, k);
  using namespace stencil;
  const Base& b = s.base;
  PTemp& th = s.ptemp;
  float* __restrict const next = th.th_next.row_at(r.at);
  const float* __restrict const tp = th.th_past.row_at(r.at);
  const float* __restrict const tp_up = th.th_past.row_at(r.up);
  const float* __restrict const tp_dn = th.th_past.row_at(r.down);
  const float* __restrict const tn = th.th_now.row_at(r.at);
  const float* __restrict const tn_up = th.th_now.row_at(r.up);
  const float* __restrict const tn_dn = th.th_now.row_at(r.down);
  const float* __restrict const u = s.uwind.u_now.row_at(r.at);
  const float* __restrict const w = s.wwind.w_now.row_at(r.at);
  const float* __restrict const w_up = s.wwind.w_now.row_at(r.up);
  const float* __restrict const hs = Heat ? s.heatsrc_case.hsrc.row_at(r.at) : nullptr;
  const float* __restrict const sb = Seabreeze ? s.seabreeze_case.sb_hsrc.row_at(r.at) : nullptr;
  const float hx = 0.5f * f.dtx;
  const float hz = 0.5f * (f.dtz / b.rou[k]);
  const float lx = 0.5f * f.dtx * b.uinit[k];  // the linear form's factor
  const float row_up = b.row[k + 1], row_k = b.row[k];
  const float dth_up = b.tinit[k + 1] - b.tinit[k], dth_dn = b.tinit[k] - b.tinit[k - 1];
  const float d2t = f.d2t, h_fac = f.h_fac, sb_fac = f.sb_fac;
  const float hs_off = source_off_term(d2t, h_fac), sb_off = source_off_term(d2t, sb_fac);
  const float kx = f.kx, kz = f.kz;
  for (const PointSpan span : in_whole_vectors<!Linear>(2, f.nx - 1)) {
    KOSA_INDEPENDENT_POINTS
    for (int i = span.lo; i <= span.hi; ++i) {
      float t;
      if constexpr (!Advect) {
        t = next[i];
      } else if constexpr (Linear) {
        t = tp[i] - lx * centred_x(tn, i);
      } else {
        const float fx = flux_x_at_scalar(u, tn, i);
        const float fz = flux_z_at_scalar(row_up, w_up, tn_up[i] + tn[i], row_k, w, tn[i] + tn_dn[i], i);
        t = tp[i] - hx * fx - hz * fz;
      }
      // The base state carried by w: both faces' mass fluxes times the base gradient across them.
      t = t - hz * (row_up * w_up[i] * dth_up + row_k * w[i] * dth_dn);
      t = t + (Heat ? d2t * hs[i] * h_fac : hs_off) + (Seabreeze ? d2t * sb[i] * sb_fac : sb_off);
      if constexpr (Diffuse) t = add_diffusion(t, kx, kz, tp_up, tp, tp_dn, i);
      next[i] = t;
    }
  }
}

// The level with the heat sources whose cases are on.
template <bool Linear, bool Diffuse, bool Advect = true>
void advect_heat(ModelState& s, const ThetaStep& f, int k) {
  if (f.heat_source) {
    if (f.seabreeze) {
      advect_heat_level<Linear, Diffuse, true, true, Advect>(s, f, k);
    } else {
      advect_heat_level<Linear, Diffuse, true, false, Advect>(s, f, k);
    }
  } else {
    if (f.seabreeze) {
      advect_heat_level<Linear, Diffuse, false, true, Advect>(s, f, k);
    } else {
      advect_heat_level<Linear, Diffuse, false, false, Advect>(s, f, k);
    }
  }
}

// Relaxation towards -cz_ampl with the time constant cz_coolrate, from the past level.
void cooling_row(float* __restrict next, const float* __restrict tp, float d2t_rinv, float cz_ampl, int i_first,
                 int i_last) {
  for (int i = i_first; i <= i_last; ++i) next[i] = next[i] - d2t_rinv * (cz_ampl + tp[i]);
}

// Bulk heat flux into the lowest level: only a ground warmer than the air
// heats, and the wind speed has a 5 m/s floor; the 2 sqrt(dT) term adds a
// convective velocity scale to the mean wind of the cell.
void surface_flux_row(float* __restrict next, const float* __restrict tp, const float* __restrict u,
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

// The diffusion added after the cooling zone and the surface flux.
void diffusion_level(ModelState& s, const ThetaStep& f, int k) {
  const LevelRows r(f.stride, k);
  PTemp& th = s.ptemp;
  float* __restrict const next = th.th_next.row_at(r.at);
  const float* __restrict const tp = th.th_past.row_at(r.at);
  const float* __restrict const tp_up = th.th_past.row_at(r.up);
  const float* __restrict const tp_dn = th.th_past.row_at(r.down);
  const float kx = f.kx, kz = f.kz;
  for (int i = 2; i <= f.nx - 1; ++i) next[i] = stencil::add_diffusion(next[i], kx, kz, tp_up, tp, tp_dn, i);
}

}  // namespace

ThetaStep theta_step(const ModelState& s) {
  const int nx = s.dsize.nx;
  const float d2t = s.grids.d2t, dx = s.grids.dx, dz = s.grids.dz;
  const CoolzoneCase& cz = s.coolzone_case;
  ThetaStep t{.nx = nx,
              .stride = s.layout.stride,
              .d2t = d2t,
              .dtx = s.leap.dtx,
              .dtz = s.leap.dtz,
              .h_fac = s.heatsrc_case.h_fac,
              .sb_fac = s.seabreeze_case.sb_fac,
              .kx = d2t * s.difus.dkx / (dx * dx),
              .kz = d2t * s.difus.dkz / (dz * dz),
              .dz = dz,
              .linear = s.model.linear == 1,
              .cooling = cz.icoolzone == 1,
              // The zone's columns clipped to the interior; the edges themselves are inside.
              .cool_first = std::max(cz.icooll, 2),
              .cool_last = std::min(cz.icoolr, nx - 1),
              .surface_flux = s.heatflux_case.ishflux == 1,
              .heat_source = s.heatsrc_case.ihsrc == 1,
              .seabreeze = s.seabreeze_case.iseabreeze == 1,
              .terms = scheme_terms(s),
              .monotone = theta_advection(s.schemes) == ThetaAdvection::monotone};
  return t;
}

namespace {

void centred_theta_level(ModelState& s, const ThetaStep& f, int k) {
  const CoolzoneCase& cz = s.coolzone_case;
  const bool cool_here = f.cooling && (static_cast<float>(k) - 1.5f) * f.dz <= cz.cz_depth;
  const bool flux_here = f.surface_flux && k == 2;
  if (!cool_here && !flux_here) {
    if (f.linear) {
      advect_heat<true, true>(s, f, k);
    } else {
      advect_heat<false, true>(s, f, k);
    }
    return;
  }
  // Cooling and surface flux come between the heat sources and the diffusion.
  if (f.linear) {
    advect_heat<true, false>(s, f, k);
  } else {
    advect_heat<false, false>(s, f, k);
  }
  PTemp& th = s.ptemp;
  if (cool_here)
    cooling_row(th.th_next.row(k), th.th_past.row(k), f.d2t * cz.cz_rinv, cz.cz_ampl, f.cool_first, f.cool_last);
  if (flux_here) {
    const HeatfluxCase& hf = s.heatflux_case;
    surface_flux_row(th.th_next.row(k), th.th_past.row(k), s.uwind.u_now.row(k), hf.tsurf.values().data(),
                     hf.addflx.values().data(), s.base.tinit[2], f.d2t * hf.cdh, f.dz, 2, f.nx - 1);
  }
  diffusion_level(s, f, k);
}

}  // namespace

void theta_level(ModelState& s, const ThetaStep& f, int k) {
  centred_theta_level(s, f, k);
  if (f.terms.any_theta()) theta_scheme_terms(s, f.terms, k);
}

void theta_forcing_level(ModelState& s, const ThetaStep& f, int k) {
  // The nonlinear form: the monotone advection has no linearised one.
  advect_heat<false, false, false>(s, f, k);
  const CoolzoneCase& cz = s.coolzone_case;
  PTemp& th = s.ptemp;
  if (f.cooling && (static_cast<float>(k) - 1.5f) * f.dz <= cz.cz_depth)
    cooling_row(th.th_next.row(k), th.th_past.row(k), f.d2t * cz.cz_rinv, cz.cz_ampl, f.cool_first, f.cool_last);
  if (f.surface_flux && k == 2) {
    const HeatfluxCase& hf = s.heatflux_case;
    surface_flux_row(th.th_next.row(k), th.th_past.row(k), s.uwind.u_now.row(k), hf.tsurf.values().data(),
                     hf.addflx.values().data(), s.base.tinit[2], f.d2t * hf.cdh, f.dz, 2, f.nx - 1);
  }
  // The absorbing layer straight into th_next: the monotone advection may
  // run on one member over all levels while the others use their levels'
  // scheme rows.
  if (s.absorbing.on)
    absorb_level(th.th_next, th.th_past, k, 0.0f, s.absorbing.scalar_level[k], s.absorbing.centre, 2, f.nx - 1, f.d2t);
}

void theta_all_levels(ModelState& s, const ThetaStep& f) {
  if (f.monotone) {
    monotone_theta(s, f);
    return;
  }
  for (int k = 2; k <= s.dsize.nz - 1; ++k) {
    theta_level(s, f, k);
    side_columns_at(s, s.ptemp.th_next, k);
  }
}

void theta_update(ModelState& s) {
  const ThetaStep f = theta_step(s);
  if (f.monotone) {
    monotone_theta(s, f);
  } else {
    for (int k = 2; k <= s.dsize.nz - 1; ++k) theta_level(s, f, k);
  }
  scalarbc(s, s.ptemp.th_next);
}

}  // namespace kosa
