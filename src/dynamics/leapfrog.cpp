// The compressible leapfrog step: u, v, w, theta' and pi' with sound slowed to csnd, then the step completion.
//
// Centred differences on the staggered (Arakawa C) grid, leapfrog in time
// over d2t: advection, pressure gradient, buoyancy, Coriolis and forcing from
// the now level, diffusion and the lateral radiation condition from the past
// level.  Sound is slowed to csnd in the pi' equation (the quasi-compressible
// approach of Droegemeier and Wilhelmson, 1987).  Every term is evaluated in
// single precision in the order it is written and the terms are summed left
// to right, so factors are hoisted out of the inner loops only where they are
// leading products of a term (dtx cp tinit(k), 0.25 dtx, ...).
#include <algorithm>
#include <utility>

#include "dynamics/dynamics.h"
#include "dynamics/scheme_terms.h"
#include "dynamics/source_rows.h"
#include "dynamics/stencils.h"
#include "dynamics/theta_levels.h"
#include "state/boundary.h"
#include "state/lateral.h"

namespace kosa {

namespace {

// Cell (i,k) and its neighbours:
//
//                 w(i,k+1)
//            +-------^-------+
//            |               |
//     u(i,k) >  th, pi (i,k) > u(i+1,k)       u and v on the left face,
//     v(i,k) |               |                w on the bottom face,
//            +-------^-------+                scalars at the centre.
//                  w(i,k)
//
// w level 2 is the ground and w level nz the top; u, v and the scalars have
// ghost levels 1 and nz.  u and v are computed on faces 2..nx: the faces 2
// and nx by the radiation condition, 3..nx-1 by their equations; column 1
// stays 0.  On a periodic domain the equations compute faces 2..nx-1, and
// faces 1 and nx are copies of nx-1 and 2 (state/lateral.h).

// Factors of the whole step.
struct StepFactors {
  int nx, nz;
  int stride;  // of every field's rows: the rows of a level are one offset from their fields
  float d2t, dtx, dtz;
  float cp, g, cstar, csnd2;
  float kx, kz;    // d2t dkx/dx^2, d2t dkz/dz^2
  float d2t_fcor;  // d2t fcor
  float s_fac;
  SchemeTerms terms;  // what the numerical options add to the centred equations
  bool periodic;      // periodic sides: no radiation faces, face nx is face 2
  int first_face;     // the first u face of the u and v equations: 3 open, 2 periodic
};

// The vertical flux through a w level, at the points of a row: the flux
// through the top of level k is the flux through the bottom of level k+1, so
// an equation that runs up the levels computes it once, into `above`, and
// reads it at the next level as `below`.  The two rows are the state's pair
// for a sweep that starts at level `first` (face_flux_rows), so that the
// blocks of levels of a team each take a pair of their own.
struct FaceFluxes {
  float* below;
  float* above;
  FaceFluxes(ModelState& s, int first) : below(face_flux_rows(s, first)), above(below + face_flux_row_floats(s)) {}
  void next_level() { std::swap(below, above); }
};

// Each equation runs level by level, k outer and i inner.  The rows of a
// level are taken into __restrict locals so that the inner loop vectorises
// without alias checks: no row that a loop writes is read by it.  They are
// all at the level's one row offset (LevelRows) from their fields, which lie
// at fixed places in the state: one register then addresses the rows of many
// fields, where a row pointer per field would run out of registers.

// ---- u ------------------------------------------------------------------------

// Interior faces i = 3..nx-1 of every level k = 2..nz-1:
//   u_past + HA + VA + PG + SF + KX Dxx(u_past) + CO + KZ DZ(u_past - uinit)
// HA = -0.25 dtx [horizontal flux difference], VA = -0.25 (dtz/rou) [vertical
// flux difference]; the linear form carries the base wind instead of u.
// The Coriolis factor is d2t fcor while rotation is on, else 0 (the term is then +0).
template <bool Linear, bool Stream>
void u_interior(ModelState& s, const StepFactors& f, int k, FaceFluxes& fz) {
  const LevelRows r(f.stride, k);
  using namespace stencil;
  const Base& b = s.base;
  UWind& U = s.uwind;
  float* __restrict const next = U.u_next.row_at(r.at);
  const float* __restrict const un = U.u_now.row_at(r.at);
  const float* __restrict const un_up = U.u_now.row_at(r.up);
  const float* __restrict const up = U.u_past.row_at(r.at);
  const float* __restrict const up_up = U.u_past.row_at(r.up);
  const float* __restrict const up_dn = U.u_past.row_at(r.down);
  const float* __restrict const w_up = s.wwind.w_now.row_at(r.up);
  const float* __restrict const pi = s.piprt.pi_now.row_at(r.at);
  const float* __restrict const str = Stream ? s.strfcn_case.str.row_at(r.at) : nullptr;
  const float* __restrict const str_up = Stream ? s.strfcn_case.str.row_at(r.up) : nullptr;
  const float* __restrict const v = s.vwind.v_now.row_at(r.at);
  const float ax = Linear ? -(0.25f * f.dtx * b.uinit[k]) : -(0.25f * f.dtx);
  const float az = -(0.25f * (f.dtz / b.rou[k]));
  const float row_up = b.row[k + 1];
  const float ui_up = b.uinit[k + 1], ui_k = b.uinit[k], ui_dn = b.uinit[k - 1];
  const float ui_sum_up = ui_up + ui_k;
  const float pg = -(f.dtx * f.cp * b.tinit[k]);
  const float sf = -(f.dtz * f.s_fac / b.rou[k]);
  const float sfc_off = source_off_term(sf);
  const float co = s.vwind.ivflag == 1 ? f.d2t_fcor : 0.0f;
  const float kx = f.kx, kz = f.kz;
  const float* __restrict const below = fz.below;
  float* __restrict const above = fz.above;
  for (const PointSpan span : in_whole_vectors<!Linear>(f.first_face, f.nx - 1)) {
    KOSA_INDEPENDENT_POINTS
    for (int i = span.lo; i <= span.hi; ++i) {
      float ha, top;
      if constexpr (Linear) {
        ha = ax * centred_x(un, i);
        top = face_flux_at_u(row_up, w_up, ui_sum_up, i);
      } else {
        ha = ax * flux_x_at_u(un, un, i);
        top = face_flux_at_u(row_up, w_up, un_up[i] + un[i], i);
      }
      above[i] = top;
      const float va = az * (top - below[i]);
      const float pgf = pg * (pi[i] - pi[i - 1]);
      const float sfc = Stream ? sf * (str_up[i] - str[i]) : sfc_off;
      next[i] = up[i] + ha + va + pgf + sfc + kx * dxx(up, i) + co * v[i] +
                kz * dzz_departure(up_up, up, up_dn, ui_up, ui_k, ui_dn, i);
    }
  }
}

// The flux through w level k, the bottom of u level k: at k = 2 the ground,
// above it the same expression as the flux through the top of level k-1
// (u_interior), so that a block of levels that starts at k carries on with
// the very values a sweep from the ground would have carried up to it.
template <bool Linear>
void u_flux_below(const ModelState& s, const StepFactors& f, int k, float* __restrict below) {
  const LevelRows r(f.stride, k);
  using namespace stencil;
  const Base& b = s.base;
  const float* __restrict const un = s.uwind.u_now.row_at(r.at);
  const float* __restrict const un_dn = s.uwind.u_now.row_at(r.down);
  const float* __restrict const w = s.wwind.w_now.row_at(r.at);
  const float row_k = b.row[k], ui_sum = b.uinit[k] + b.uinit[k - 1];
  for (int i = f.first_face; i <= f.nx - 1; ++i)
    below[i] = face_flux_at_u(row_k, w, Linear ? ui_sum : un[i] + un_dn[i], i);
}

// ---- v (only while rotation is on) ----------------------------------------------

// Interior faces:  v_past + HA + VA + KX Dxx(v_past) - d2t fcor (u - uinit) + KZ Dzz(v_past);
// the linear form has no vertical advection.  Coriolis acts on the departure
// of u from the base wind, so the base wind is in balance.
template <bool Linear>
void v_interior(ModelState& s, const StepFactors& f, int k) {
  const LevelRows r(f.stride, k);
  using namespace stencil;
  const Base& b = s.base;
  VWind& V = s.vwind;
  float* __restrict const next = V.v_next.row_at(r.at);
  const float* __restrict const vn = V.v_now.row_at(r.at);
  const float* __restrict const vn_up = V.v_now.row_at(r.up);
  const float* __restrict const vn_dn = V.v_now.row_at(r.down);
  const float* __restrict const vp = V.v_past.row_at(r.at);
  const float* __restrict const vp_up = V.v_past.row_at(r.up);
  const float* __restrict const vp_dn = V.v_past.row_at(r.down);
  const float* __restrict const un = s.uwind.u_now.row_at(r.at);
  const float* __restrict const w = s.wwind.w_now.row_at(r.at);
  const float* __restrict const w_up = s.wwind.w_now.row_at(r.up);
  const float ax = Linear ? -(0.25f * f.dtx * b.uinit[k]) : -(0.25f * f.dtx);
  const float az = -(0.25f * (f.dtz / b.rou[k]));
  const float row_up = b.row[k + 1], row_k = b.row[k];
  const float ui_k = b.uinit[k], co = f.d2t_fcor;
  const float kx = f.kx, kz = f.kz;
  for (const PointSpan span : in_whole_vectors<!Linear>(f.first_face, f.nx - 1)) {
    KOSA_INDEPENDENT_POINTS
    for (int i = span.lo; i <= span.hi; ++i) {
      float t;
      if constexpr (Linear) {
        t = vp[i] + ax * centred_x(vn, i);
      } else {
        const float ha = ax * flux_x_at_u(un, vn, i);
        const float va = az * flux_z_at_u(row_up, w_up, row_k, w, vn_up, vn, vn_dn, i);
        t = vp[i] + ha + va;
      }
      next[i] = t + kx * dxx(vp, i) - co * (un[i] - ui_k) + kz * dzz(vp_up, vp, vp_dn, i);
    }
  }
}

// ---- w ------------------------------------------------------------------------

// Interior points i = 2..nx-1, k = 3..nz-1:
//   w_past + HA + VA + PG + BU + SF + KX Dxx(w_past) + KZ Dzz(w_past);
// the linear form has no vertical advection.
template <bool Linear, bool Stream>
void w_interior(ModelState& s, const StepFactors& f, int k) {
  const LevelRows r(f.stride, k);
  using namespace stencil;
  const Base& b = s.base;
  WWind& W = s.wwind;
  float* __restrict const next = W.w_next.row_at(r.at);
  const float* __restrict const wn = W.w_now.row_at(r.at);
  const float* __restrict const wn_up = W.w_now.row_at(r.up);
  const float* __restrict const wn_dn = W.w_now.row_at(r.down);
  const float* __restrict const wp = W.w_past.row_at(r.at);
  const float* __restrict const wp_up = W.w_past.row_at(r.up);
  const float* __restrict const wp_dn = W.w_past.row_at(r.down);
  const float* __restrict const un = s.uwind.u_now.row_at(r.at);
  const float* __restrict const un_dn = s.uwind.u_now.row_at(r.down);
  const float* __restrict const pi = s.piprt.pi_now.row_at(r.at);
  const float* __restrict const pi_dn = s.piprt.pi_now.row_at(r.down);
  const float* __restrict const th = s.ptemp.th_now.row_at(r.at);
  const float* __restrict const th_dn = s.ptemp.th_now.row_at(r.down);
  const float* __restrict const str = Stream ? s.strfcn_case.str.row_at(r.at) : nullptr;
  const float ax = Linear ? -(0.25f * f.dtx * (b.uinit[k - 1] + b.uinit[k])) : -(0.25f * f.dtx);
  const float az = -(0.25f * (f.dtz / b.row[k]));
  const float rou_k = b.rou[k], rou_dn = b.rou[k - 1];
  const float pg = -(0.5f * f.dtz * f.cp * (b.tinit[k] + b.tinit[k - 1]));
  const float bu = 0.5f * f.d2t * f.g;
  const float t_k = b.tinit[k], t_dn = b.tinit[k - 1];
  const float sf = f.dtx * f.s_fac / b.row[k];
  const float sfc_off = source_off_term(sf);
  const float kx = f.kx, kz = f.kz;
  for (const PointSpan span : in_whole_vectors<!Linear>(2, f.nx - 1)) {
    KOSA_INDEPENDENT_POINTS
    for (int i = span.lo; i <= span.hi; ++i) {
      float t;
      if constexpr (Linear) {
        t = wp[i] + ax * centred_x(wn, i);
      } else {
        const float ha = ax * flux_x_at_w(un, un_dn, wn, i);
        const float va = az * flux_z_at_w(rou_k, rou_dn, wn_up, wn, wn_dn, i);
        t = wp[i] + ha + va;
      }
      const float pgf = pg * (pi[i] - pi_dn[i]);
      const float buoy = bu * theta_ratio_at_w(th, th_dn, t_k, t_dn, i);
      const float sfc = Stream ? sf * (str[i + 1] - str[i]) : sfc_off;
      next[i] = add_diffusion(t + pgf + buoy + sfc, kx, kz, wp_up, wp, wp_dn, i);
    }
  }
}

// ---- pi' ------------------------------------------------------------------------

// pi_next = pi_past - (csnd^2/(cp rho0 theta0^2)) div(rho0 theta0 v) d2t + diffusion;
// pi' is not advected.
void pi_interior(ModelState& s, const StepFactors& f, int k) {
  const LevelRows r(f.stride, k);
  using namespace stencil;
  const Base& b = s.base;
  PiPrt& P = s.piprt;
  float* __restrict const next = P.pi_next.row_at(r.at);
  const float* __restrict const pp = P.pi_past.row_at(r.at);
  const float* __restrict const pp_up = P.pi_past.row_at(r.up);
  const float* __restrict const pp_dn = P.pi_past.row_at(r.down);
  const float* __restrict const un = s.uwind.u_now.row_at(r.at);
  const float* __restrict const w = s.wwind.w_now.row_at(r.at);
  const float* __restrict const w_up = s.wwind.w_now.row_at(r.up);
  const float cx = f.dtx * (f.csnd2 / (f.cp * b.tinit[k]));
  const float cz = 0.5f * f.dtz * (f.csnd2 / (f.cp * b.rou[k] * (b.tinit[k] * b.tinit[k])));
  const float row_up = b.row[k + 1], row_k = b.row[k];
  const float ts_up = b.tinit[k + 1] + b.tinit[k], ts_dn = b.tinit[k] + b.tinit[k - 1];
  const float kx = f.kx, kz = f.kz;
  for (const PointSpan span : in_whole_vectors<false>(2, f.nx - 1)) {
    KOSA_INDEPENDENT_POINTS
    for (int i = span.lo; i <= span.hi; ++i) {
      const float flux_z = flux_z_at_scalar(row_up, w_up, ts_up, row_k, w, ts_dn, i);
      next[i] = add_diffusion(pp[i] - cx * (un[i + 1] - un[i]) - cz * flux_z, kx, kz, pp_up, pp, pp_dn, i);
    }
  }
}

// ---- lateral radiation condition (Orlanski 1976, with a fixed phase speed) ------------

// The boundary faces 2 and nx carry a wave out of the domain at the advecting
// speed plus or minus cstar.  Differences from the past level, speeds from
// the now level.
void radiate(Field2D& next, const Field2D& past, int k, float speed_left, float speed_right, const StepFactors& f) {
  const int nx = f.nx;
  const float* const p = past.row(k);
  float* const n = next.row(k);
  n[2] = p[2] - f.dtx * stencil::outflow_speed_left(speed_left, f.cstar) * (p[3] - p[2]);
  n[nx] = p[nx] - f.dtx * stencil::outflow_speed_right(speed_right, f.cstar) * (p[nx] - p[nx - 1]);
}

// Column 1 of the copied levels 1 and nz of u or v, across the period.
void periodic_top_and_bottom(const ModelState& s, Field2D& f, int nz) {
  side_columns_at(s, f, 1);
  side_columns_at(s, f, nz);
}

// Levels 1 and nz of u and v copy their neighbours, faces 2..nx.
void copy_top_and_bottom(Field2D& f, int nx, int nz) {
  stencil::copy_top_and_bottom(f.row(1), f.row(2), f.row(nz), f.row(nz - 1), nx);
}

// ---- the equations ----------------------------------------------------------------------

// u and v at level k: the radiation at the two boundary faces first, then
// the interior faces (every grid has nx >= 2: state/boundary.h).  The radiation speed of u is
// u itself or the base wind in the linear form; that of v is v itself, or 0
// in the linear form (the base v).
template <bool Linear, bool Stream>
void u_level(ModelState& s, const StepFactors& f, int k, FaceFluxes& fz) {
  UWind& U = s.uwind;
  if (!f.periodic) {
    const float ul = Linear ? s.base.uinit[k] : U.u_now(2, k);
    const float ur = Linear ? s.base.uinit[k] : U.u_now(f.nx, k);
    radiate(U.u_next, U.u_past, k, ul, ur, f);
  }
  u_interior<Linear, Stream>(s, f, k, fz);
  fz.next_level();
}

template <bool Linear>
void v_level(ModelState& s, const StepFactors& f, int k) {
  VWind& V = s.vwind;
  if (!f.periodic) {
    const float vl = Linear ? 0.0f : V.v_now(2, k);
    const float vr = Linear ? 0.0f : V.v_now(f.nx, k);
    radiate(V.v_next, V.v_past, k, vl, vr, f);
  }
  v_interior<Linear>(s, f, k);
  v_scheme_terms(s, f.terms, k);
  if (f.periodic) side_columns_at(s, V.v_next, k);
}

// The equations at level k, each with the ghost columns of its new level
// while the level is in the first-level cache (a pass down the columns after
// the last level would read every row again).  u must run up the levels one after
// another: it carries its vertical flux from each level to the next.
template <bool Linear>
void u_at(ModelState& s, const StepFactors& f, int k, FaceFluxes& fz, bool stream) {
  if (stream) {
    u_level<Linear, true>(s, f, k, fz);
  } else {
    u_level<Linear, false>(s, f, k, fz);
  }
  if (f.terms.any_u()) u_scheme_terms(s, f.terms, k);
  if (f.periodic) side_columns_at(s, s.uwind.u_next, k);
}

template <bool Linear>
void w_at(ModelState& s, const StepFactors& f, int k, bool stream) {
  if (stream) {
    w_interior<Linear, true>(s, f, k);
  } else {
    w_interior<Linear, false>(s, f, k);
  }
  if (f.terms.any_w()) w_scheme_terms(s, f.terms, k);
  side_columns_at(s, s.wwind.w_next, k);
}

void theta_at(ModelState& s, const ThetaStep& t, int k) {
  theta_level(s, t, k);
  side_columns_at(s, s.ptemp.th_next, k);
}

void pi_at(ModelState& s, const StepFactors& f, int k) {
  pi_interior(s, f, k);
  side_columns_at(s, s.piprt.pi_next, k);
}

// The ghost points that remain once every level is done.
template <bool Rotating>
void ghost_points(ModelState& s, const StepFactors& f) {
  copy_top_and_bottom(s.uwind.u_next, f.nx, f.nz);
  if constexpr (Rotating) copy_top_and_bottom(s.vwind.v_next, f.nx, f.nz);
  if (f.periodic) {
    periodic_top_and_bottom(s, s.uwind.u_next, f.nz);
    if constexpr (Rotating) periodic_top_and_bottom(s, s.vwind.v_next, f.nz);
  }
  wbc_ends(s, s.wwind.w_next);
  scalarbc_ends(s, s.ptemp.th_next);
  scalarbc_ends(s, s.piprt.pi_next);
}

// The equations in their order: u, v only while rotation is on (otherwise it
// stays zero all run), w (from level 3: level 2 is the ground, and the rigid
// ground and lid are wbc's), theta', pi'; then the ghost points of each.
// Each equation reads only the now and past levels and writes only its own
// new level, so they may run one after another over all levels, or all of
// them level by level in one sweep.  The sweep loads each row that several
// equations read once from beyond the second-level cache, and pays where the
// fields no longer fit in it; on smaller grids it is the slower (the rows of
// a dozen fields at three levels each then compete for the same sets of the
// first-level cache).
template <bool Linear, bool Rotating>
void equations_by_field(ModelState& s, const StepFactors& f, const ThetaStep& t) {
  const bool stream = s.strfcn_case.istrfcn == 1;
  FaceFluxes fz(s, 2);
  u_flux_below<Linear>(s, f, 2, fz.below);
  for (int k = 2; k <= f.nz - 1; ++k) u_at<Linear>(s, f, k, fz, stream);
  if constexpr (Rotating)
    for (int k = 2; k <= f.nz - 1; ++k) v_level<Linear>(s, f, k);
  for (int k = 3; k <= f.nz - 1; ++k) w_at<Linear>(s, f, k, stream);
  theta_all_levels(s, t);
  for (int k = 2; k <= f.nz - 1; ++k) pi_at(s, f, k);
  ghost_points<Rotating>(s, f);
}

// With the filter in the sweep, level k-1 of every field is filtered as
// soon as the equations of level k are done, while its rows are still in the
// near caches (a separate pass brings all three levels of every field back
// from beyond the second-level cache); the levels change roles once the step
// is done (rotate_levels_and_track).  The equations of level k read the now
// and past levels k-1, k and k+1 (the vertical stencils of v, w, theta' and
// pi', u_past and u_now in w), so level k-1 is last read by the equations of
// level k, and the level after it starts reading at k: a lag of one level is
// the least that holds, and a filter of level k right after its own
// equations would change the now and past levels that level k+1 still
// reads.  u reads its level below only through the flux it carries up
// (computed at level k-1 from the now level before that level is filtered).
// A level's filter runs on to column 1 of the level above (filter_level):
// that ghost column is written with its level, and no later equation reads
// column 1 of the level below it (their vertical stencils take columns i and
// i+1 of it, i >= 2).  The ghost points then read the new levels 2 and nz-1
// (columns 2..nx) and write 1, 2 and nz, so levels 1, 2, nz-1 and nz are
// filtered after them.
template <bool Linear, bool Rotating>
void equations_by_level(ModelState& s, const StepFactors& f, const ThetaStep& t, bool filter) {
  const bool stream = s.strfcn_case.istrfcn == 1;
  FaceFluxes fz(s, 2);
  u_flux_below<Linear>(s, f, 2, fz.below);
  for (int k = 2; k <= f.nz - 1; ++k) {
    u_at<Linear>(s, f, k, fz, stream);
    if constexpr (Rotating) v_level<Linear>(s, f, k);
    if (k >= 3) w_at<Linear>(s, f, k, stream);
    theta_at(s, t, k);
    pi_at(s, f, k);
    if (filter && k >= 4) filter_level(s, k - 1);
  }
  ghost_points<Rotating>(s, f);
  if (filter) {
    for (int k = 1; k <= std::min(2, f.nz); ++k) filter_level(s, k);
    for (int k = std::max(3, f.nz - 1); k <= f.nz; ++k) filter_level(s, k);
  }
}

// ---- the step on a team of threads -------------------------------------------------

// The equations of the interior levels lo..hi, by one member of the team.
// No equation carries anything from one level to the next but u's face flux,
// which the block starts from its own lowest level (u_flux_below), so every
// level's values are those of the sweep from the ground.  With `filter` (by
// levels only) level k-1 is filtered once the equations of level
// k are done, as in equations_by_level, for the levels that nothing outside
// the block reads: not lo and hi, which the blocks beside read, nor 2 and
// nz-1, which the ghost points read.
template <bool Linear, bool Rotating>
void equations_of_block(ModelState& s, const StepFactors& f, const ThetaStep& t, Block levels, bool by_level,
                        bool filter) {
  if (levels.lo > levels.hi) return;
  const bool stream = s.strfcn_case.istrfcn == 1;
  FaceFluxes fz(s, levels.lo);
  u_flux_below<Linear>(s, f, levels.lo, fz.below);
  if (by_level) {
    for (int k = levels.lo; k <= levels.hi; ++k) {
      u_at<Linear>(s, f, k, fz, stream);
      if constexpr (Rotating) v_level<Linear>(s, f, k);
      if (k >= 3) w_at<Linear>(s, f, k, stream);
      if (!t.monotone) theta_at(s, t, k);
      pi_at(s, f, k);
      if (filter && k - 1 > levels.lo && k - 1 > 2 && k - 1 < f.nz - 1) filter_level(s, k - 1);
    }
    return;
  }
  for (int k = levels.lo; k <= levels.hi; ++k) u_at<Linear>(s, f, k, fz, stream);
  if constexpr (Rotating)
    for (int k = levels.lo; k <= levels.hi; ++k) v_level<Linear>(s, f, k);
  for (int k = std::max(3, levels.lo); k <= levels.hi; ++k) w_at<Linear>(s, f, k, stream);
  if (!t.monotone)
    for (int k = levels.lo; k <= levels.hi; ++k) theta_at(s, t, k);
  for (int k = levels.lo; k <= levels.hi; ++k) pi_at(s, f, k);
}

// What a block filters once the ghost points are done: everything but the
// levels its sweep filtered, and the ghost levels beside it (level 1 with the
// block of level 2, nz with that of nz-1).
void filter_rest_of_block(ModelState& s, const StepFactors& f, Block levels, bool filtered_in_sweep) {
  if (levels.lo > levels.hi) return;
  const int first = levels.lo == 2 ? 1 : levels.lo;
  const int last = levels.hi == f.nz - 1 ? f.nz : levels.hi;
  for (int k = first; k <= last; ++k) {
    const bool in_sweep = k > levels.lo && k < levels.hi && k > 2 && k < f.nz - 1;
    if (!filtered_in_sweep || !in_sweep) filter_level(s, k);
  }
}

// The ghost points of ghost_points, one field per member in turn.
template <bool Rotating>
void ghost_points_of_member(ModelState& s, const StepFactors& f, int member, int members) {
  for (int field = member; field < 5; field += members) {
    switch (field) {
      case 0:
        copy_top_and_bottom(s.uwind.u_next, f.nx, f.nz);
        if (f.periodic) periodic_top_and_bottom(s, s.uwind.u_next, f.nz);
        break;
      case 1:
        if constexpr (Rotating) {
          copy_top_and_bottom(s.vwind.v_next, f.nx, f.nz);
          if (f.periodic) periodic_top_and_bottom(s, s.vwind.v_next, f.nz);
        }
        break;
      case 2:
        wbc_ends(s, s.wwind.w_next);
        break;
      case 3:
        scalarbc_ends(s, s.ptemp.th_next);
        break;
      default:
        scalarbc_ends(s, s.piprt.pi_next);
        break;
    }
  }
}

// Each member takes a block of levels; the ghost points, which read the new
// levels 2 and nz-1 of other blocks, follow a barrier; with `filter` the
// time filter of the levels left follows another (a level's
// filter changes rows that the equations of the levels beside it read, and
// the ghost points write levels 1, 2 and nz).  Each member filters the
// levels it computed, while they are in its own caches.
template <bool Linear, bool Rotating>
void equations_on_team(ModelState& s, const StepFactors& f, const ThetaStep& t, bool by_level, bool filter,
                       ThreadTeam& team) {
  team.run([&](int member) {
    const int members = team.size();
    const Block levels = block_of(2, f.nz - 1, member, members);
    equations_of_block<Linear, Rotating>(s, f, t, levels, by_level, filter && by_level);
    // The monotone theta' over all levels at once (it reads only the now and
    // past levels, which no member changes before the barrier).
    if (t.monotone && member == 0) monotone_theta(s, t);
    team.barrier();
    ghost_points_of_member<Rotating>(s, f, member, members);
    if (!filter) return;
    team.barrier();
    filter_rest_of_block(s, f, levels, by_level);
  });
}

template <bool Linear, bool Rotating>
void equations(ModelState& s, const StepFactors& f, const ThetaStep& t, bool by_level, bool filter) {
  if (ThreadTeam* team = parallel_team(s)) {
    equations_on_team<Linear, Rotating>(s, f, t, by_level, filter, *team);
  } else if (by_level) {
    equations_by_level<Linear, Rotating>(s, f, t, filter);
  } else {
    equations_by_field<Linear, Rotating>(s, f, t);
  }
}

}  // namespace

// The sweep by levels once the rows of the fifteen level fields in use (in
// whole cache lines) outgrow 1 MiB, the second-level cache of a core of the
// machine it was measured on: at 101 x 84 they take 0.56 MiB, at 201 x 122
// 1.5 MiB.  Both orders give the same bits.
bool sweeps_by_level(const ModelState& s) {
  const long row_bytes = row_stride_for(s.dsize.nx) * 4L;
  return 15L * s.dsize.nz * row_bytes > (1L << 20);
}

// The filter goes into the sweep by levels, whose pass over the levels is
// the step's last, so that each level is filtered while its rows are still
// in the cache (bench/step_choices_bench.cpp prints both placements on the
// grids that sweep by levels); not with the decomposition, which reads the
// now and past levels after the equations.  The sweep over each field in
// turn keeps the filter as a pass of its own: its levels are in the
// second-level cache anyway, and the filter inside its last pass is slower.
// Nor with the upwind-biased advection, whose stencils read the now and past
// levels three levels up and down: the sweep's filter has changed them.
bool filters_in_the_sweep(const ModelState& s) {
  const SchemeTerms t = scheme_terms(s);
  return s.blktr.ipressure != 1 && sweeps_by_level(s) && !t.upwind_theta && !t.upwind_momentum;
}

void leapfrog(ModelState& s) { leapfrog(s, FilterPlacement::in_the_sweep); }

void leapfrog(ModelState& s, FilterPlacement placement) {
  const Grids& gr = s.grids;
  const StepFactors f{.nx = s.dsize.nx,
                      .nz = s.dsize.nz,
                      .stride = s.layout.stride,
                      .d2t = gr.d2t,
                      .dtx = s.leap.dtx,
                      .dtz = s.leap.dtz,
                      .cp = s.constants.cp,
                      .g = s.constants.g,
                      .cstar = s.constants.cstar,
                      .csnd2 = s.sound.csnd2,
                      .kx = gr.d2t * s.difus.dkx / (gr.dx * gr.dx),
                      .kz = gr.d2t * s.difus.dkz / (gr.dz * gr.dz),
                      .d2t_fcor = gr.d2t * s.rotate.fcor,
                      .s_fac = s.strfcn_case.s_fac,
                      .terms = scheme_terms(s),
                      .periodic = periodic_sides(s),
                      .first_face = periodic_sides(s) ? 2 : 3};
  const ThetaStep t = theta_step(s);
  const bool rotating = s.vwind.ivflag == 1;
  // The monotone theta' needs every level's low-order solution before it
  // limits one: its equation runs over all levels of its own.
  const bool by_level = sweeps_by_level(s) && !t.monotone;
  // On a team the filter goes into the step's parallel pass wherever the
  // decomposition does not come between, and the upwind-biased stencils,
  // which read three levels up and down, do not either.
  const bool wide = f.terms.upwind_theta || f.terms.upwind_momentum;
  const bool filter = placement == FilterPlacement::in_the_sweep && !wide &&
                      (parallel_team(s) != nullptr ? s.blktr.ipressure != 1 : filters_in_the_sweep(s));
  if (s.model.linear == 1) {
    if (rotating) {
      equations<true, true>(s, f, t, by_level, filter);
    } else {
      equations<true, false>(s, f, t, by_level, filter);
    }
  } else {
    if (rotating) {
      equations<false, true>(s, f, t, by_level, filter);
    } else {
      equations<false, false>(s, f, t, by_level, filter);
    }
  }
  if (filter) {
    rotate_levels_and_track(s, StepKind::compressible);
    return;
  }
  // The decomposition reads the now and past levels, so it comes before the filter.
  if (s.blktr.ipressure == 1) pressure(s);
  complete_step(s, StepKind::compressible);
}

}  // namespace kosa
