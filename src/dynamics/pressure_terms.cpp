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

#include "dynamics/scheme_terms.h"
#include "dynamics/source_rows.h"
#include "dynamics/stencils.h"
#include "io/print.h"
#include "io/stop.h"
#include "solver/blktri.h"
#include "state/boundary.h"
#include "state/lateral.h"

namespace kosa {

namespace {

// Which terms the momentum forcings hold.  The decomposition diagnoses the
// pressure driven by advection alone; the anelastic step needs the whole
// tendency without the pressure gradient (advection, momentum source,
// diffusion), as rates per second.
enum class MomentumForcing { advection, full_tendency };

// ---- the forcings and right-hand sides at one point ----------------------------
// Each level's factors are taken once; the level passes of the decomposition
// and of the anelastic step share the per-point functions.

struct UFactors {
  float cx, cz, row_top, row_bottom, sf, source_off, kx, kz, base, base_above, base_below;
};

UFactors u_factors(const ModelState& s, int k) {
  const float dx = s.grids.dx, dz = s.grids.dz;
  const Base& base = s.base;
  return {.cx = 0.25f / dx,
          .cz = 0.25f / (base.rou[k] * dz),
          .row_top = base.row[k + 1],
          .row_bottom = base.row[k],
          .sf = s.strfcn_case.s_fac / (base.rou[k] * dz),
          .source_off = source_off_term(s.strfcn_case.s_fac / (base.rou[k] * dz)),
          .kx = s.difus.dkx / (dx * dx),
          .kz = s.difus.dkz / (dz * dz),
          .base = base.uinit[k],
          .base_above = base.uinit[k + 1],
          .base_below = base.uinit[k - 1]};
}

// advu at an interior face: the advection and, for the whole tendency, the
// momentum source and the diffusion.  With the source switched off (Stream
// false) no row of it is read: its term is one value for the row
// (source_rows.h).
template <MomentumForcing Terms, bool Stream>
inline float u_rate(const UFactors& f, const float* u, const float* u_above, const float* u_below, const float* w,
                    const float* w_above, const float* past, const float* past_above, const float* past_below,
                    const float* str, const float* str_above, int i) {
  using namespace stencil;
  const float advection =
      -f.cx * flux_x_at_u(u, u, i) - f.cz * flux_z_at_u(f.row_top, w_above, f.row_bottom, w, u_above, u, u_below, i);
  if constexpr (Terms == MomentumForcing::advection) {
    return advection;
  } else {
    const float source = Stream ? f.sf * (str_above[i] - str[i]) : f.source_off;
    return advection - source + f.kx * dxx(past, i) +
           f.kz * dzz_departure(past_above, past, past_below, f.base_above, f.base, f.base_below, i);
  }
}

// The radiation condition at the boundary faces 2 and nx, as a rate from
// past-level differences.
inline float u_rate_left(const ModelState& s, const float* u, const float* past) {
  return -(stencil::outflow_speed_left(u[2], s.constants.cstar) / s.grids.dx) * (past[3] - past[2]);
}
inline float u_rate_right(const ModelState& s, const float* u, const float* past) {
  const int nx = s.dsize.nx;
  return -(stencil::outflow_speed_right(u[nx], s.constants.cstar) / s.grids.dx) * (past[nx] - past[nx - 1]);
}

struct WFactors {
  float cx, cz, rou_here, rou_below, sf, source_off, kx, kz;
};

WFactors w_factors(const ModelState& s, int k) {
  const float dx = s.grids.dx, dz = s.grids.dz;
  const Base& base = s.base;
  return {.cx = 0.25f / dx,
          .cz = 0.25f / (base.row[k] * dz),
          .rou_here = base.rou[k],
          .rou_below = base.rou[k - 1],
          .sf = s.strfcn_case.s_fac / (base.row[k] * dx),
          .source_off = source_off_term(s.strfcn_case.s_fac / (base.row[k] * dx)),
          .kx = s.difus.dkx / (dx * dx),
          .kz = s.difus.dkz / (dz * dz)};
}

// advw at an interior w point; the source as for u.
template <MomentumForcing Terms, bool Stream>
inline float w_rate(const WFactors& f, const float* u, const float* u_below, const float* w, const float* w_above,
                    const float* w_below, const float* past, const float* past_above, const float* past_below,
                    const float* str, int i) {
  using namespace stencil;
  const float advection =
      -f.cx * flux_x_at_w(u, u_below, w, i) - f.cz * flux_z_at_w(f.rou_here, f.rou_below, w_above, w, w_below, i);
  if constexpr (Terms == MomentumForcing::advection) {
    return advection;
  } else {
    const float source = Stream ? f.sf * (str[i + 1] - str[i]) : f.source_off;
    return add_diffusion(advection + source, f.kx, f.kz, past_above, past, past_below, i);
  }
}

// buoyw at w level k: g theta'/theta averaged from the scalar levels k-1 and k.
struct BuoyancyFactors {
  float half_g, theta, theta_below;
};

BuoyancyFactors buoyancy_factors(const ModelState& s, int k) {
  return {.half_g = 0.5f * s.constants.g, .theta = s.base.tinit[k], .theta_below = s.base.tinit[k - 1]};
}

inline float buoyancy(const BuoyancyFactors& f, const float* th, const float* th_below, int i) {
  return f.half_g * stencil::theta_ratio_at_w(th, th_below, f.theta, f.theta_below, i);
}

// The right-hand sides at scalar level k: the buoyancy part, the dynamic part
// (the divergence of the forcings) and the divergence of the past wind, each
// over its own density and cp theta factor.
struct RhsFactors {
  float dx, row_top, row_bottom, buoyancy_denominator, dz_rou, cp_theta, cp_theta_d2t;
};

RhsFactors rhs_factors(const ModelState& s, int k) {
  const float dz = s.grids.dz, cp = s.constants.cp;
  const Base& base = s.base;
  return {.dx = s.grids.dx,
          .row_top = base.row[k + 1],
          .row_bottom = base.row[k],
          .buoyancy_denominator = dz * base.rou[k] * cp * base.tinit[k],
          .dz_rou = dz * base.rou[k],
          .cp_theta = cp * base.tinit[k],
          .cp_theta_d2t = cp * base.tinit[k] * s.grids.d2t};
}

inline float buoyancy_part(const RhsFactors& f, const float* buoy_above, const float* buoy, int i) {
  return stencil::mass_difference_z(f.row_top, buoy_above, f.row_bottom, buoy, i) / f.buoyancy_denominator;
}
inline float dynamic_part(const RhsFactors& f, const float* advu, const float* advw_above, const float* advw, int i) {
  return stencil::mass_divergence(advu, advw_above, advw, f.row_top, f.row_bottom, f.dx, f.dz_rou, i) / f.cp_theta;
}
inline float past_divergence_part(const RhsFactors& f, const float* u_past, const float* w_past_above,
                                  const float* w_past, int i) {
  return stencil::mass_divergence(u_past, w_past_above, w_past, f.row_top, f.row_bottom, f.dx, f.dz_rou, i) /
         f.cp_theta_d2t;
}

// ---- the level passes -------------------------------------------------------------

// advu at level k, boundary and interior faces.  With Advance, also
// u_next = u_past + d2t advu: the anelastic step's new wind but for its
// pressure gradient, which the wind update subtracts later in the order of
// the whole formula.
template <MomentumForcing Terms, bool Stream, bool Advance = false>
void u_forcing_level(ModelState& s, int k) {
  const LevelRows r(s.layout.stride, k);
  const int nx = s.dsize.nx;
  const float d2t = s.grids.d2t;
  const float* __restrict const u = s.uwind.u_now.row_at(r.at);
  const float* __restrict const u_above = s.uwind.u_now.row_at(r.up);
  const float* __restrict const u_below = s.uwind.u_now.row_at(r.down);
  const float* __restrict const w = s.wwind.w_now.row_at(r.at);
  const float* __restrict const w_above = s.wwind.w_now.row_at(r.up);
  const float* __restrict const past = s.uwind.u_past.row_at(r.at);
  const float* __restrict const past_above = s.uwind.u_past.row_at(r.up);
  const float* __restrict const past_below = s.uwind.u_past.row_at(r.down);
  const float* __restrict const str = Stream ? s.strfcn_case.str.row_at(r.at) : nullptr;
  const float* __restrict const str_above = Stream ? s.strfcn_case.str.row_at(r.up) : nullptr;
  float* __restrict const advu = s.blktr.advu.row_at(r.at);
  float* __restrict const next = s.uwind.u_next.row_at(r.at);
  // On a periodic domain face 2 has its equation and face nx is face 2;
  // on an open one both radiate.
  const bool periodic = periodic_sides(s);
  if (!periodic) {
    advu[2] = u_rate_left(s, u, past);
    advu[nx] = u_rate_right(s, u, past);
    if constexpr (Advance) {
      next[2] = past[2] + d2t * advu[2];
      next[nx] = past[nx] + d2t * advu[nx];
    }
  }
  const UFactors f = u_factors(s, k);
  // The rows written (advu, next) are not among those read, but g++ cannot
  // prove it for so many pointers and keeps the loop scalar without the hint.
  KOSA_INDEPENDENT_POINTS
  for (int i = periodic ? 2 : 3; i <= nx - 1; ++i) {
    const float rate =
        u_rate<Terms, Stream>(f, u, u_above, u_below, w, w_above, past, past_above, past_below, str, str_above, i);
    advu[i] = rate;
    if constexpr (Advance) next[i] = past[i] + d2t * rate;
  }
}

// advw at level k, interior columns.  With Advance, also the buoyancy buoyw
// and w_next = w_past + d2t (advw + buoyw), as for u.
template <MomentumForcing Terms, bool Stream, bool Advance = false>
void w_forcing_level(ModelState& s, int k) {
  const LevelRows r(s.layout.stride, k);
  const int nx = s.dsize.nx;
  const float d2t = s.grids.d2t;
  const float* __restrict const u = s.uwind.u_now.row_at(r.at);
  const float* __restrict const u_below = s.uwind.u_now.row_at(r.down);
  const float* __restrict const w = s.wwind.w_now.row_at(r.at);
  const float* __restrict const w_above = s.wwind.w_now.row_at(r.up);
  const float* __restrict const w_below = s.wwind.w_now.row_at(r.down);
  const float* __restrict const past = s.wwind.w_past.row_at(r.at);
  const float* __restrict const past_above = s.wwind.w_past.row_at(r.up);
  const float* __restrict const past_below = s.wwind.w_past.row_at(r.down);
  const float* __restrict const str = Stream ? s.strfcn_case.str.row_at(r.at) : nullptr;
  const float* __restrict const th = s.ptemp.th_now.row_at(r.at);
  const float* __restrict const th_below = s.ptemp.th_now.row_at(r.down);
  float* __restrict const advw = s.blktr.advw.row_at(r.at);
  float* __restrict const buoyw = s.blktr.buoyw.row_at(r.at);
  float* __restrict const next = s.wwind.w_next.row_at(r.at);
  const WFactors f = w_factors(s, k);
  const BuoyancyFactors fb = buoyancy_factors(s, k);
  // As for u: advw, buoyw and next are written, none of them read.
  KOSA_INDEPENDENT_POINTS
  for (int i = 2; i <= nx - 1; ++i) {
    const float rate = w_rate<Terms, Stream>(f, u, u_below, w, w_above, w_below, past, past_above, past_below, str, i);
    advw[i] = rate;
    if constexpr (Advance) {
      const float lift = buoyancy(fb, th, th_below, i);
      buoyw[i] = lift;
      next[i] = past[i] + d2t * (rate + lift);
    }
  }
}

}  // namespace

// With the upwind-biased momentum advection, the decomposition's forcings
// are its advection, so that the parts still add up to the step's pressure.
void u_forcing(ModelState& s) {
  const bool upwind = scheme_terms(s).upwind_momentum;
  const bool periodic = periodic_sides(s);
  for (int k = 2; k <= s.dsize.nz - 1; ++k) {
    u_forcing_level<MomentumForcing::advection, false>(s, k);
    if (upwind) u_advection_departure(s, k);
    if (periodic) side_columns_at(s, s.blktr.advu, k);
  }
}

void w_forcing(ModelState& s) {
  const bool upwind = scheme_terms(s).upwind_momentum;
  for (int k = 3; k <= s.dsize.nz - 1; ++k) {
    w_forcing_level<MomentumForcing::advection, false>(s, k);
    if (upwind) w_advection_departure(s, k);
  }
}

void buoyancy_at_w(ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  for (int k = 3; k <= nz - 1; ++k) {
    const float* th = s.ptemp.th_now.row(k);
    const float* th_below = s.ptemp.th_now.row(k - 1);
    float* buoyw = s.blktr.buoyw.row(k);
    const BuoyancyFactors f = buoyancy_factors(s, k);
    for (int i = 2; i <= nx - 1; ++i) buoyw[i] = buoyancy(f, th, th_below, i);
  }
}

namespace {

// One level of the right-hand sides.  The buoyancy and dynamic parts are
// stored only when their own solves follow (StoreParts); rhst is their sum
// either way, with the past wind's divergence when PastDivergence.
template <bool StoreParts, bool PastDivergence>
void right_hand_sides_level(ModelState& s, int k) {
  const LevelRows r(s.layout.stride, k);
  const int nx = s.dsize.nx;
  Blktr& b = s.blktr;
  const float* __restrict const buoy = b.buoyw.row_at(r.at);
  const float* __restrict const buoy_above = b.buoyw.row_at(r.up);
  const float* __restrict const advu = b.advu.row_at(r.at);
  const float* __restrict const advw = b.advw.row_at(r.at);
  const float* __restrict const advw_above = b.advw.row_at(r.up);
  const float* __restrict const u_past = s.uwind.u_past.row_at(r.at);
  const float* __restrict const w_past = s.wwind.w_past.row_at(r.at);
  const float* __restrict const w_past_above = s.wwind.w_past.row_at(r.up);
  // Scalar point (i,k) is solver element (i-1, k-1).
  float* __restrict const rhsb = b.rhsb.row_at(r.down);
  float* __restrict const rhsd = b.rhsd.row_at(r.down);
  float* __restrict const rhst = b.rhst.row_at(r.down);
  const RhsFactors f = rhs_factors(s, k);
  for (int i = 2; i <= nx - 1; ++i) {
    const float buoyancy = buoyancy_part(f, buoy_above, buoy, i);
    const float dynamic = dynamic_part(f, advu, advw_above, advw, i);
    if constexpr (StoreParts) {
      rhsb[i - 1] = buoyancy;
      rhsd[i - 1] = dynamic;
    }
    if constexpr (PastDivergence) {
      rhst[i - 1] = buoyancy + dynamic + past_divergence_part(f, u_past, w_past_above, w_past, i);
    } else {
      rhst[i - 1] = buoyancy + dynamic;
    }
  }
}

// The anelastic step's pass over the interior levels lo..hi: level k's
// right-hand sides need the u forcing of level k and the w forcings of w
// levels k and k+1, so w runs one level ahead, and the right-hand sides of
// the block's top level wait for the w forcing of the level above it, which
// the block above computes (`done_below`: returns once every block has
// computed its forcings; a team's barrier, nothing for one block of all
// levels).  The w forcings are 0 at levels 1, 2 (the ground) and nz (the top),
// as wbc leaves them; the pass writes only the levels between, and the block
// of level 2 sets those three.
template <bool StoreParts, bool Stream, typename Wait>
void anelastic_forcing_block(ModelState& s, Block levels, Wait&& done_below) {
  constexpr MomentumForcing Full = MomentumForcing::full_tendency;
  const SchemeTerms terms = scheme_terms(s);
  const bool momentum_terms = terms.upwind_momentum || terms.absorbing;
  const bool periodic = periodic_sides(s);
  Blktr& b = s.blktr;
  const auto w_at = [&s, &b, &terms, momentum_terms](int k) {
    w_forcing_level<Full, Stream, true>(s, k);
    if (momentum_terms) w_scheme_rates(s, terms, k);
    // Their ghost columns as wbc makes them.
    side_columns_at(s, b.advw, k);
    side_columns_at(s, b.buoyw, k);
  };
  if (levels.lo == 2) {
    wbc_ends(s, b.advw);
    wbc_ends(s, b.buoyw);
  }
  if (levels.lo <= levels.hi && levels.lo >= 3) w_at(levels.lo);
  for (int k = levels.lo; k <= levels.hi; ++k) {
    u_forcing_level<Full, Stream, true>(s, k);
    if (momentum_terms) u_scheme_rates(s, terms, k);
    if (periodic) {
      side_columns_at(s, b.advu, k);
      side_columns_at(s, s.uwind.u_next, k);
    }
    if (k + 1 <= levels.hi) w_at(k + 1);
    if (k < levels.hi) right_hand_sides_level<StoreParts, true>(s, k);
  }
  done_below();
  if (levels.lo <= levels.hi) right_hand_sides_level<StoreParts, true>(s, levels.hi);
}

template <typename Wait>
void anelastic_forcing_block(ModelState& s, bool store_parts, Block levels, Wait&& done_below) {
  const bool stream = s.strfcn_case.istrfcn == 1;
  if (store_parts) {
    stream ? anelastic_forcing_block<true, true>(s, levels, done_below)
           : anelastic_forcing_block<true, false>(s, levels, done_below);
  } else {
    stream ? anelastic_forcing_block<false, true>(s, levels, done_below)
           : anelastic_forcing_block<false, false>(s, levels, done_below);
  }
}

}  // namespace

void anelastic_forcing(ModelState& s, bool store_parts) {
  anelastic_forcing_block(s, store_parts, Block{2, s.dsize.nz - 1}, [] {});
}

void anelastic_forcing_of_member(ModelState& s, bool store_parts, ThreadTeam& team, int member) {
  anelastic_forcing_block(s, store_parts, block_of(2, s.dsize.nz - 1, member, team.size()),
                          [&team] { team.barrier(); });
}

void pressure_right_hand_sides(ModelState& s) {
  for (int k = 2; k <= s.dsize.nz - 1; ++k) right_hand_sides_level<true, false>(s, k);
}

void solve_pressure_equation(ModelState& s, Field2D& rhs, const char* label) {
  Blktr& b = s.blktr;
  int ierror = 0;
  (*b.blktri)(1, 1, s.dsize.nz - 2, b.an.data(), b.bn.data(), b.cn.data(), x_period_flag(s), s.dsize.nx - 2,
              b.am.data(), b.bm.data(), b.cm.data(), rhs.stride(), rhs.data(), ierror, b.wa.data());
  if (ierror != 0) {
    print(s, label, ierror);
    stop("blktri");
  }
}

namespace {

// Horizontal: the pressure gradient across the u face between columns i-1
// and i, weighted as in the u equation.
void horizontal_accelerations_at(ModelState& s, int k) {
  const int nx = s.dsize.nx;
  const float dx = s.grids.dx, cp = s.constants.cp;
  Accel& a = s.accel;
  const float* pdyn = s.blktr.pdyn.row(k);
  const float* pbyc = s.blktr.pbyc.row(k);
  float* dudtd = a.dudtd.row(k);
  float* dudtb = a.dudtb.row(k);
  float* dudtt = a.dudtt.row(k);
  const float weight = -cp * s.base.tinit[k];
  // One loop per field: few enough pointers for the vectoriser's alias checks.
  for (int i = 2; i <= nx - 1; ++i) dudtd[i] = weight * (pdyn[i] - pdyn[i - 1]) / dx;
  for (int i = 2; i <= nx - 1; ++i) dudtb[i] = weight * (pbyc[i] - pbyc[i - 1]) / dx;
  for (int i = 2; i <= nx - 1; ++i) dudtt[i] = dudtd[i] + dudtb[i];
}

// Vertical: the gradient across w level k, weighted as in the w equation;
// the buoyancy pressure's part carries the buoyancy itself.
void vertical_accelerations_at(ModelState& s, int k) {
  const int nx = s.dsize.nx;
  const float dz = s.grids.dz, cp = s.constants.cp;
  const float half_g = 0.5f * s.constants.g;
  const Base& base = s.base;
  Accel& a = s.accel;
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
    dwdtb[i] = pw * (pbyc[i] - pbyc_below[i]) + half_g * stencil::theta_ratio_at_w(th, th_below, theta, theta_below, i);
  for (int i = 2; i <= nx - 1; ++i) dwdtt[i] = dwdtd[i] + dwdtb[i];
}

void pressure_from_solution_at(const ModelState& s, const Field2D& solution, Field2D& p, int k) {
  const int nx = s.dsize.nx;
  const float first = solution(1, 1);
  const float* x = solution.row(k - 1);  // solver element (i-1, k-1) of scalar point (i,k)
  float* out = p.row(k);
  for (int i = 2; i <= nx - 1; ++i) out[i] = x[i - 1] - first;
}

}  // namespace

void pressure_from_solution(const ModelState& s, const Field2D& solution, Field2D& p) {
  for (int k = 2; k <= s.dsize.nz - 1; ++k) pressure_from_solution_at(s, solution, p, k);
}

void pressure_accelerations(ModelState& s) {
  const int nz = s.dsize.nz;
  Accel& a = s.accel;
  for (int k = 2; k <= nz - 1; ++k) horizontal_accelerations_at(s, k);
  scalarbc(s, a.dudtb);
  scalarbc(s, a.dudtd);
  scalarbc(s, a.dudtt);
  for (int k = 3; k <= nz - 1; ++k) vertical_accelerations_at(s, k);
  wbc(s, a.dwdtb);
  wbc(s, a.dwdtd);
  wbc(s, a.dwdtt);
}

// ---- the decomposition on a team of threads -------------------------------------------

void decomposition_forcings_of_member(ModelState& s, ThreadTeam& team, int member) {
  const int nz = s.dsize.nz;
  Blktr& b = s.blktr;
  const Block levels = block_of(2, nz - 1, member, team.size());
  for (int k = levels.lo; k <= levels.hi; ++k) {
    u_forcing_level<MomentumForcing::advection, false>(s, k);
    if (k < 3) continue;
    const float* th = s.ptemp.th_now.row(k);
    const float* th_below = s.ptemp.th_now.row(k - 1);
    float* buoyw = b.buoyw.row(k);
    const BuoyancyFactors f = buoyancy_factors(s, k);
    for (int i = 2; i <= s.dsize.nx - 1; ++i) buoyw[i] = buoyancy(f, th, th_below, i);
    w_forcing_level<MomentumForcing::advection, false>(s, k);
  }
  // wbc of each, once every level is there; the right-hand sides read the
  // forcings of the level above, the top's among them.
  team.barrier();
  if (member == 0) wbc(s, b.buoyw);
  if (member == 1 % team.size()) wbc(s, b.advw);
  team.barrier();
  for (int k = levels.lo; k <= levels.hi; ++k) right_hand_sides_level<true, false>(s, k);
}

void pressures_and_accelerations_of_member(ModelState& s, ThreadTeam& team, int member, bool total_is_sum) {
  const int nz = s.dsize.nz;
  Blktr& b = s.blktr;
  Accel& a = s.accel;
  const Block levels = block_of(2, nz - 1, member, team.size());
  for (int k = levels.lo; k <= levels.hi; ++k) {
    pressure_from_solution_at(s, b.rhsb, b.pbyc, k);
    pressure_from_solution_at(s, b.rhsd, b.pdyn, k);
    if (total_is_sum) {
      const float* pbyc = b.pbyc.row(k);
      const float* pdyn = b.pdyn.row(k);
      float* ptot = b.ptot.row(k);
      for (int i = 2; i <= s.dsize.nx - 1; ++i) ptot[i] = pbyc[i] + pdyn[i];
    } else {
      pressure_from_solution_at(s, b.rhst, b.ptot, k);
    }
    for (Field2D* p : {&b.pbyc, &b.pdyn, &b.ptot}) side_columns_at(s, *p, k);
  }
  team.barrier();
  // scalarbc of each is the side columns of every level and then its ends.
  Field2D* const pressures[] = {&b.pbyc, &b.pdyn, &b.ptot};
  for (int part = member; part < 3; part += team.size()) scalarbc_ends(s, *pressures[part]);
  team.barrier();
  for (int k = levels.lo; k <= levels.hi; ++k) {
    horizontal_accelerations_at(s, k);
    for (Field2D* d : {&a.dudtb, &a.dudtd, &a.dudtt}) side_columns_at(s, *d, k);
    if (k < 3) continue;
    vertical_accelerations_at(s, k);
    for (Field2D* d : {&a.dwdtb, &a.dwdtd, &a.dwdtt}) side_columns_at(s, *d, k);
  }
  team.barrier();
  // And wbc: the side columns of the interior levels, then its ends.
  Field2D* const accelerations[] = {&a.dudtb, &a.dudtd, &a.dudtt, &a.dwdtb, &a.dwdtd, &a.dwdtt};
  for (int part = member; part < 6; part += team.size()) {
    if (part < 3) {
      scalarbc_ends(s, *accelerations[part]);
    } else {
      wbc_ends(s, *accelerations[part]);
    }
  }
}

}  // namespace kosa
