// The compressible leapfrog step: u, v, w and pi' with sound slowed to csnd, then theta' and the step completion.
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

#include "dynamics/dynamics.h"
#include "state/boundary.h"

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
// stays 0.

// Factors of the whole step.
struct StepFactors {
  int nx, nz;
  float d2t, dtx, dtz;
  float cp, g, cstar, csnd2;
  float kx, kz;    // d2t dkx/dx^2, d2t dkz/dz^2
  float d2t_fcor;  // d2t fcor
  float s_fac;
};

// Second difference along a row, f(i+1) - 2 f(i) + f(i-1), and across
// levels from three rows; inlined into the loops.
static inline float dxx(const float* f, int i) { return f[i + 1] - 2.0f * f[i] + f[i - 1]; }
static inline float dzz(const float* up, const float* f, const float* down, int i) {
  return up[i] - 2.0f * f[i] + down[i];
}

// ---- u ------------------------------------------------------------------------

struct URow {
  float* next;
  const float *now, *now_up, *now_down;     // u_now at k, k+1, k-1
  const float *past, *past_up, *past_down;  // u_past at k, k+1, k-1
  const float *w, *w_up;                    // w_now at k, k+1
  const float* pi;                          // pi_now at k
  const float *str, *str_up;                // str at k, k+1
  const float* v;                           // v_now at k
  float advect_x;                           // -0.25 dtx, or -(0.25 dtx uinit(k)) in the linear form
  float advect_z;                           // -0.25 (dtz/rou(k))
  float row_up, row_k;
  float uinit_up, uinit_k, uinit_down;
  float pressure;  // -(dtx cp tinit(k))
  float source;    // -(dtz s_fac / rou(k))
  float coriolis;  // d2t fcor while rotation is on, else 0 (the term is then +0)
  float kx, kz;
};

// Interior faces i = 3..nx-1:
//   u_past + HA + VA + PG + SF + KX Dxx(u_past) + CO + KZ DZ(u_past - uinit)
template <bool Linear>
static void u_row(const URow& R, int i_first, int i_last) {
  float* __restrict const next = R.next;
  const float* __restrict const un = R.now;
  const float* __restrict const un_up = R.now_up;
  const float* __restrict const un_dn = R.now_down;
  const float* __restrict const up = R.past;
  const float* __restrict const up_up = R.past_up;
  const float* __restrict const up_dn = R.past_down;
  const float* __restrict const w = R.w;
  const float* __restrict const w_up = R.w_up;
  const float* __restrict const pi = R.pi;
  const float* __restrict const str = R.str;
  const float* __restrict const str_up = R.str_up;
  const float* __restrict const v = R.v;
  const float ax = R.advect_x, az = R.advect_z;
  const float row_up = R.row_up, row_k = R.row_k;
  const float ui_up = R.uinit_up, ui_k = R.uinit_k, ui_dn = R.uinit_down;
  const float pg = R.pressure, sf = R.source, co = R.coriolis;
  const float kx = R.kx, kz = R.kz;
  const float ui_sum_up = ui_up + ui_k, ui_sum_dn = ui_k + ui_dn;
  for (int i = i_first; i <= i_last; ++i) {
    const float mass_up = row_up * (w_up[i - 1] + w_up[i]);
    const float mass_k = row_k * (w[i - 1] + w[i]);
    float ha, va;
    if constexpr (Linear) {
      ha = ax * (un[i + 1] - un[i - 1]);
      va = az * (mass_up * ui_sum_up - mass_k * ui_sum_dn);
    } else {
      const float right = un[i + 1] + un[i], left = un[i] + un[i - 1];
      ha = ax * (right * right - left * left);
      va = az * (mass_up * (un_up[i] + un[i]) - mass_k * (un[i] + un_dn[i]));
    }
    const float pgf = pg * (pi[i] - pi[i - 1]);
    const float sfc = sf * (str_up[i] - str[i]);
    const float dz_departure = (up_up[i] - ui_up) - 2.0f * (up[i] - ui_k) + (up_dn[i] - ui_dn);
    next[i] = up[i] + ha + va + pgf + sfc + kx * dxx(up, i) + co * v[i] + kz * dz_departure;
  }
}

// ---- v (only while rotation is on) ----------------------------------------------

struct VRow {
  float* next;
  const float *now, *now_up, *now_down;     // v_now at k, k+1, k-1
  const float *past, *past_up, *past_down;  // v_past at k, k+1, k-1
  const float* u;                           // u_now at k
  const float *w, *w_up;                    // w_now at k, k+1
  float advect_x;                           // -0.25 dtx, or -(0.25 dtx uinit(k)) in the linear form
  float advect_z;                           // -0.25 (dtz/rou(k))
  float row_up, row_k;
  float uinit_k;
  float coriolis;  // d2t fcor
  float kx, kz;
};

// Interior faces:  v_past + HA + VA + KX Dxx(v_past) - d2t fcor (u - uinit) + KZ Dzz(v_past);
// the linear form has no vertical advection.  Coriolis acts on the departure
// of u from the base wind, so the base wind is in balance.
template <bool Linear>
static void v_row(const VRow& R, int i_first, int i_last) {
  float* __restrict const next = R.next;
  const float* __restrict const vn = R.now;
  const float* __restrict const vn_up = R.now_up;
  const float* __restrict const vn_dn = R.now_down;
  const float* __restrict const vp = R.past;
  const float* __restrict const vp_up = R.past_up;
  const float* __restrict const vp_dn = R.past_down;
  const float* __restrict const un = R.u;
  const float* __restrict const w = R.w;
  const float* __restrict const w_up = R.w_up;
  const float ax = R.advect_x, az = R.advect_z;
  const float row_up = R.row_up, row_k = R.row_k;
  const float ui_k = R.uinit_k, co = R.coriolis;
  const float kx = R.kx, kz = R.kz;
  for (int i = i_first; i <= i_last; ++i) {
    float t;
    if constexpr (Linear) {
      t = vp[i] + ax * (vn[i + 1] - vn[i - 1]);
    } else {
      const float ha = ax * ((un[i + 1] + un[i]) * (vn[i + 1] + vn[i]) - (un[i] + un[i - 1]) * (vn[i] + vn[i - 1]));
      const float va =
          az * (row_up * (w_up[i - 1] + w_up[i]) * (vn_up[i] + vn[i]) - row_k * (w[i - 1] + w[i]) * (vn[i] + vn_dn[i]));
      t = vp[i] + ha + va;
    }
    next[i] = t + kx * dxx(vp, i) - co * (un[i] - ui_k) + kz * dzz(vp_up, vp, vp_dn, i);
  }
}

// ---- w ------------------------------------------------------------------------

struct WRow {
  float* next;
  const float *now, *now_up, *now_down;     // w_now at k, k+1, k-1
  const float *past, *past_up, *past_down;  // w_past at k, k+1, k-1
  const float *u, *u_down;                  // u_now at k, k-1
  const float *pi, *pi_down;                // pi_now at k, k-1
  const float *th, *th_down;                // th_now at k, k-1
  const float* str;                         // str at k
  float advect_x;                           // -0.25 dtx, or -(0.25 dtx (uinit(k-1) + uinit(k))) in the linear form
  float advect_z;                           // -0.25 (dtz/row(k))
  float rou_k, rou_down;
  float pressure;  // -(0.5 dtz cp (tinit(k) + tinit(k-1)))
  float buoyancy;  // 0.5 d2t g
  float tinit_k, tinit_down;
  float source;  // dtx s_fac / row(k)
  float kx, kz;
};

// Interior points i = 2..nx-1, k = 3..nz-1:
//   w_past + HA + VA + PG + BU + SF + KX Dxx(w_past) + KZ Dzz(w_past);
// the linear form has no vertical advection.
template <bool Linear>
static void w_row(const WRow& R, int i_first, int i_last) {
  float* __restrict const next = R.next;
  const float* __restrict const wn = R.now;
  const float* __restrict const wn_up = R.now_up;
  const float* __restrict const wn_dn = R.now_down;
  const float* __restrict const wp = R.past;
  const float* __restrict const wp_up = R.past_up;
  const float* __restrict const wp_dn = R.past_down;
  const float* __restrict const un = R.u;
  const float* __restrict const un_dn = R.u_down;
  const float* __restrict const pi = R.pi;
  const float* __restrict const pi_dn = R.pi_down;
  const float* __restrict const th = R.th;
  const float* __restrict const th_dn = R.th_down;
  const float* __restrict const str = R.str;
  const float ax = R.advect_x, az = R.advect_z;
  const float rou_k = R.rou_k, rou_dn = R.rou_down;
  const float pg = R.pressure, bu = R.buoyancy, sf = R.source;
  const float t_k = R.tinit_k, t_dn = R.tinit_down;
  const float kx = R.kx, kz = R.kz;
  for (int i = i_first; i <= i_last; ++i) {
    float t;
    if constexpr (Linear) {
      t = wp[i] + ax * (wn[i + 1] - wn[i - 1]);
    } else {
      const float ha =
          ax * ((un_dn[i + 1] + un[i + 1]) * (wn[i + 1] + wn[i]) - (un_dn[i] + un[i]) * (wn[i] + wn[i - 1]));
      const float above = wn_up[i] + wn[i], below = wn[i] + wn_dn[i];
      const float va = az * (rou_k * (above * above) - rou_dn * (below * below));
      t = wp[i] + ha + va;
    }
    const float pgf = pg * (pi[i] - pi_dn[i]);
    const float buoy = bu * (th[i] / t_k + th_dn[i] / t_dn);
    const float sfc = sf * (str[i + 1] - str[i]);
    next[i] = t + pgf + buoy + sfc + kx * dxx(wp, i) + kz * dzz(wp_up, wp, wp_dn, i);
  }
}

// ---- pi' ------------------------------------------------------------------------

struct PiRow {
  float* next;
  const float *past, *past_up, *past_down;  // pi_past at k, k+1, k-1
  const float* u;                           // u_now at k
  const float *w, *w_up;                    // w_now at k, k+1
  float divergence_x;                       // dtx (csnd2 / (cp tinit(k)))
  float divergence_z;                       // 0.5 dtz (csnd2 / (cp rou(k) tinit(k)^2))
  float row_up, row_k;
  float tinit_sum_up;    // tinit(k+1) + tinit(k)
  float tinit_sum_down;  // tinit(k) + tinit(k-1)
  float kx, kz;
};

// pi_next = pi_past - (csnd^2/(cp rho0 theta0^2)) div(rho0 theta0 v) d2t + diffusion;
// pi' is not advected.
static void pi_row(const PiRow& R, int i_first, int i_last) {
  float* __restrict const next = R.next;
  const float* __restrict const pp = R.past;
  const float* __restrict const pp_up = R.past_up;
  const float* __restrict const pp_dn = R.past_down;
  const float* __restrict const un = R.u;
  const float* __restrict const w = R.w;
  const float* __restrict const w_up = R.w_up;
  const float cx = R.divergence_x, cz = R.divergence_z;
  const float row_up = R.row_up, row_k = R.row_k;
  const float ts_up = R.tinit_sum_up, ts_dn = R.tinit_sum_down;
  const float kx = R.kx, kz = R.kz;
  for (int i = i_first; i <= i_last; ++i) {
    const float flux_z = row_up * w_up[i] * ts_up - row_k * w[i] * ts_dn;
    next[i] = pp[i] - cx * (un[i + 1] - un[i]) - cz * flux_z + kx * dxx(pp, i) + kz * dzz(pp_up, pp, pp_dn, i);
  }
}

// ---- lateral radiation condition (Orlanski 1976, with a fixed phase speed) ------------

// The boundary faces 2 and nx carry a wave out of the domain at the advecting
// speed plus or minus cstar; a speed pointing into the domain gives c = 0,
// which holds the past value.  Differences from the past level, speeds from
// the now level.
void radiate(Field2D& next, const Field2D& past, int k, float speed_left, float speed_right, const StepFactors& f) {
  const int nx = f.nx;
  const float* const p = past.row(k);
  float* const n = next.row(k);
  const float c_left = std::min(speed_left - f.cstar, 0.0f);
  n[2] = p[2] - f.dtx * c_left * (p[3] - p[2]);
  const float c_right = std::max(speed_right + f.cstar, 0.0f);
  n[nx] = p[nx] - f.dtx * c_right * (p[nx] - p[nx - 1]);
}

// Levels 1 and nz of u and v copy their neighbours, faces 2..nx.
void copy_top_and_bottom(Field2D& f, int nx, int nz) {
  if (nz < 2) return;  // no level below the top to copy from
  float* const bottom = f.row(1);
  const float* const above_bottom = f.row(2);
  float* const top = f.row(nz);
  const float* const below_top = f.row(nz - 1);
  for (int i = 2; i <= nx; ++i) {
    bottom[i] = above_bottom[i];
    top[i] = below_top[i];
  }
}

// ---- the equations level by level ------------------------------------------------------

void u_equation(ModelState& s, const StepFactors& f, bool linear) {
  const Base& b = s.base;
  UWind& U = s.uwind;
  const bool rotating = s.vwind.ivflag == 1;
  URow R{};
  R.kx = f.kx;
  R.kz = f.kz;
  R.coriolis = rotating ? f.d2t_fcor : 0.0f;
  for (int k = 2; k <= f.nz - 1; ++k) {
    // Radiation at the two boundary faces first (nothing to do without them).
    if (f.nx >= 2) {
      const float ul = linear ? b.uinit[k] : U.u_now(2, k);
      const float ur = linear ? b.uinit[k] : U.u_now(f.nx, k);
      radiate(U.u_next, U.u_past, k, ul, ur, f);
    }
    R.next = U.u_next.row(k);
    R.now = U.u_now.row(k);
    R.now_up = U.u_now.row(k + 1);
    R.now_down = U.u_now.row(k - 1);
    R.past = U.u_past.row(k);
    R.past_up = U.u_past.row(k + 1);
    R.past_down = U.u_past.row(k - 1);
    R.w = s.wwind.w_now.row(k);
    R.w_up = s.wwind.w_now.row(k + 1);
    R.pi = s.piprt.pi_now.row(k);
    R.str = s.strfcn_case.str.row(k);
    R.str_up = s.strfcn_case.str.row(k + 1);
    R.v = s.vwind.v_now.row(k);
    R.advect_x = linear ? -(0.25f * f.dtx * b.uinit[k]) : -(0.25f * f.dtx);
    R.advect_z = -(0.25f * (f.dtz / b.rou[k]));
    R.row_up = b.row[k + 1];
    R.row_k = b.row[k];
    R.uinit_up = b.uinit[k + 1];
    R.uinit_k = b.uinit[k];
    R.uinit_down = b.uinit[k - 1];
    R.pressure = -(f.dtx * f.cp * b.tinit[k]);
    R.source = -(f.dtz * f.s_fac / b.rou[k]);
    if (linear) {
      u_row<true>(R, 3, f.nx - 1);
    } else {
      u_row<false>(R, 3, f.nx - 1);
    }
  }
  copy_top_and_bottom(U.u_next, f.nx, f.nz);
}

void v_equation(ModelState& s, const StepFactors& f, bool linear) {
  const Base& b = s.base;
  VWind& V = s.vwind;
  VRow R{};
  R.kx = f.kx;
  R.kz = f.kz;
  R.coriolis = f.d2t_fcor;
  for (int k = 2; k <= f.nz - 1; ++k) {
    // The radiation speed is v itself, or 0 in the linear form (the base v).
    if (f.nx >= 2) {
      const float vl = linear ? 0.0f : V.v_now(2, k);
      const float vr = linear ? 0.0f : V.v_now(f.nx, k);
      radiate(V.v_next, V.v_past, k, vl, vr, f);
    }
    R.next = V.v_next.row(k);
    R.now = V.v_now.row(k);
    R.now_up = V.v_now.row(k + 1);
    R.now_down = V.v_now.row(k - 1);
    R.past = V.v_past.row(k);
    R.past_up = V.v_past.row(k + 1);
    R.past_down = V.v_past.row(k - 1);
    R.u = s.uwind.u_now.row(k);
    R.w = s.wwind.w_now.row(k);
    R.w_up = s.wwind.w_now.row(k + 1);
    R.advect_x = linear ? -(0.25f * f.dtx * b.uinit[k]) : -(0.25f * f.dtx);
    R.advect_z = -(0.25f * (f.dtz / b.rou[k]));
    R.row_up = b.row[k + 1];
    R.row_k = b.row[k];
    R.uinit_k = b.uinit[k];
    if (linear) {
      v_row<true>(R, 3, f.nx - 1);
    } else {
      v_row<false>(R, 3, f.nx - 1);
    }
  }
  copy_top_and_bottom(V.v_next, f.nx, f.nz);
}

void w_equation(ModelState& s, const StepFactors& f, bool linear) {
  const Base& b = s.base;
  WWind& W = s.wwind;
  WRow R{};
  R.kx = f.kx;
  R.kz = f.kz;
  R.buoyancy = 0.5f * f.d2t * f.g;
  for (int k = 3; k <= f.nz - 1; ++k) {
    R.next = W.w_next.row(k);
    R.now = W.w_now.row(k);
    R.now_up = W.w_now.row(k + 1);
    R.now_down = W.w_now.row(k - 1);
    R.past = W.w_past.row(k);
    R.past_up = W.w_past.row(k + 1);
    R.past_down = W.w_past.row(k - 1);
    R.u = s.uwind.u_now.row(k);
    R.u_down = s.uwind.u_now.row(k - 1);
    R.pi = s.piprt.pi_now.row(k);
    R.pi_down = s.piprt.pi_now.row(k - 1);
    R.th = s.ptemp.th_now.row(k);
    R.th_down = s.ptemp.th_now.row(k - 1);
    R.str = s.strfcn_case.str.row(k);
    R.advect_x = linear ? -(0.25f * f.dtx * (b.uinit[k - 1] + b.uinit[k])) : -(0.25f * f.dtx);
    R.advect_z = -(0.25f * (f.dtz / b.row[k]));
    R.rou_k = b.rou[k];
    R.rou_down = b.rou[k - 1];
    R.pressure = -(0.5f * f.dtz * f.cp * (b.tinit[k] + b.tinit[k - 1]));
    R.tinit_k = b.tinit[k];
    R.tinit_down = b.tinit[k - 1];
    R.source = f.dtx * f.s_fac / b.row[k];
    if (linear) {
      w_row<true>(R, 2, f.nx - 1);
    } else {
      w_row<false>(R, 2, f.nx - 1);
    }
  }
  wbc(s, W.w_next);
}

void pi_equation(ModelState& s, const StepFactors& f) {
  const Base& b = s.base;
  PiPrt& P = s.piprt;
  PiRow R{};
  R.kx = f.kx;
  R.kz = f.kz;
  for (int k = 2; k <= f.nz - 1; ++k) {
    R.next = P.pi_next.row(k);
    R.past = P.pi_past.row(k);
    R.past_up = P.pi_past.row(k + 1);
    R.past_down = P.pi_past.row(k - 1);
    R.u = s.uwind.u_now.row(k);
    R.w = s.wwind.w_now.row(k);
    R.w_up = s.wwind.w_now.row(k + 1);
    R.divergence_x = f.dtx * (f.csnd2 / (f.cp * b.tinit[k]));
    R.divergence_z = 0.5f * f.dtz * (f.csnd2 / (f.cp * b.rou[k] * (b.tinit[k] * b.tinit[k])));
    R.row_up = b.row[k + 1];
    R.row_k = b.row[k];
    R.tinit_sum_up = b.tinit[k + 1] + b.tinit[k];
    R.tinit_sum_down = b.tinit[k] + b.tinit[k - 1];
    pi_row(R, 2, f.nx - 1);
  }
  scalarbc(s, P.pi_next);
}

}  // namespace

void leapfrog(ModelState& s) {
  const Grids& gr = s.grids;
  const Constants& c = s.constants;
  StepFactors f{};
  f.nx = s.dsize.nx;
  f.nz = s.dsize.nz;
  f.d2t = gr.d2t;
  f.dtx = s.leap.dtx;
  f.dtz = s.leap.dtz;
  f.cp = c.cp;
  f.g = c.g;
  f.cstar = c.cstar;
  f.csnd2 = s.sound.csnd2;
  f.kx = gr.d2t * s.difus.dkx / (gr.dx * gr.dx);
  f.kz = gr.d2t * s.difus.dkz / (gr.dz * gr.dz);
  f.d2t_fcor = gr.d2t * s.rotate.fcor;
  f.s_fac = s.strfcn_case.s_fac;
  const bool linear = s.model.linear == 1;

  // 1-2. u: radiation at the boundary faces, the interior faces, top and bottom copies.
  u_equation(s, f, linear);
  // 3. v only while rotation is on; otherwise it stays zero all run.
  if (s.vwind.ivflag == 1) v_equation(s, f, linear);
  // 4. w, then the rigid ground and lid.
  w_equation(s, f, linear);
  // 5. theta' (ends with its ghost points).
  theta_update(s);
  // 6. pi', then its ghost points.
  pi_equation(s, f);
  // 7. The decomposition reads the now and past levels, so it comes before the filter.
  if (s.blktr.ipressure == 1) pressure(s);
  // 8. Filter, rotation, cooling-zone tracking.
  complete_step(s, StepKind::compressible);
}

}  // namespace kosa
