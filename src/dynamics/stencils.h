// The finite-difference stencils of the momentum, theta' and pressure
// equations, written once for the compressible step, the anelastic step, the
// pressure decomposition and the theta' equation.
//
// Each kernel is one bracket of the equations at column i of a level, on
// plain row pointers (row(k)[i] is point (i,k)); the level factors stay with
// the caller, which multiplies and sums in the order its equation is written.
// Every kernel evaluates its own operations in one fixed order, so a step that
// uses it gives the same bits as the equation written out by hand.
//
// Positions on the staggered grid: u on the left face of cell i, w on the
// bottom face of cell k, scalars at the centre; `up`/`down` are the rows of
// levels k+1 and k-1.
#pragma once

#include <algorithm>

// Before a loop over the points of a row whose points read nothing that the
// loop writes: it vectorises without checking its rows for overlap at run
// time (a check that can keep a short loop from vectorising at all).
#if defined(__clang__)
#define KOSA_INDEPENDENT_POINTS _Pragma("clang loop vectorize(assume_safety)")
#elif defined(__GNUC__)
#define KOSA_INDEPENDENT_POINTS _Pragma("GCC ivdep")
#else
#define KOSA_INDEPENDENT_POINTS
#endif

namespace kosa::stencil {

// ---- row loops -----------------------------------------------------------------

// The points of one vector (16 floats, 512 bits).
inline constexpr int vector_lanes = 16;

// The points first..last of a row as at most two spans, each of whole
// vectors: the row's whole vectors from first, then for the rest one more
// vector that ends at last and overlaps the points before it, instead of a
// remainder done one point at a time.  A point in both spans gets the same
// value twice, so they serve only a loop whose points read nothing it writes.
// A row shorter than a vector is one span, and so is every row with Overlap
// false: the step's loops of the nonlinear form are faster with the
// overlapping vector, those of the linear form slower (CompressibleStep of
// the thermal and of the linear sea breeze in bench/).
struct PointSpan {
  int lo, hi;
};
struct WholeVectors {
  PointSpan spans[2];
  int count;
  const PointSpan* begin() const { return spans; }
  const PointSpan* end() const { return spans + count; }
};
template <bool Overlap>
inline WholeVectors in_whole_vectors(int first, int last) {
  if (!Overlap) return {{{first, last}, {}}, 1};
  const int n = last - first + 1;
  if (n < vector_lanes) return {{{first, last}, {}}, 1};
  const int end = first + n / vector_lanes * vector_lanes;
  if (end > last) return {{{first, last}, {}}, 1};
  return {{{first, end - 1}, {last - (vector_lanes - 1), last}}, 2};
}

// ---- differences -------------------------------------------------------------

// f(i+1) - f(i-1), the linear form's advection by a base wind.
inline float centred_x(const float* f, int i) { return f[i + 1] - f[i - 1]; }

// f(i+1) - 2 f(i) + f(i-1).
inline float dxx(const float* f, int i) { return f[i + 1] - 2.0f * f[i] + f[i - 1]; }

// f(k+1) - 2 f(k) + f(k-1) at column i.
inline float dzz(const float* up, const float* f, const float* down, int i) { return up[i] - 2.0f * f[i] + down[i]; }

// The same for the departure of u from its base profile, so that the vertical
// diffusion of u leaves a sheared base wind alone.
inline float dzz_departure(const float* up, const float* f, const float* down, float base_up, float base,
                           float base_down, int i) {
  return (up[i] - base_up) - 2.0f * (f[i] - base) + (down[i] - base_down);
}

// t + kx Dxx(f) + kz Dzz(f): the diffusion that ends the w, pi' and theta'
// equations, added term by term.
inline float add_diffusion(float t, float kx, float kz, const float* up, const float* f, const float* down, int i) {
  return t + kx * dxx(f, i) + kz * dzz(up, f, down, i);
}

// ---- advection brackets --------------------------------------------------------

// At u points, along x: (u(i+1) + u(i)) (q(i+1) + q(i)) - (u(i) + u(i-1)) (q(i) + q(i-1)),
// q carried by the wind averaged to the cell centres; q = u for u itself.
inline float flux_x_at_u(const float* u, const float* q, int i) {
  return (u[i + 1] + u[i]) * (q[i + 1] + q[i]) - (u[i] + u[i - 1]) * (q[i] + q[i - 1]);
}

// At u points, the flux through w level k: row(k) (w(i-1) + w(i)) q_sum, with
// the sum of the carried quantity over the levels k-1 and k given.  The flux
// through the top of level k is the flux through the bottom of level k+1.
inline float face_flux_at_u(float row_k, const float* w, float q_sum, int i) {
  return row_k * (w[i - 1] + w[i]) * q_sum;
}

// At u points, across levels: row(k+1) (w_up(i-1) + w_up(i)) q_sum_up - row(k) (w(i-1) + w(i)) q_sum_down,
// with the sums of the carried quantity over the w levels k+1 and k given.
inline float flux_z_at_u(float row_up, const float* w_up, float q_sum_up, float row_k, const float* w, float q_sum_down,
                         int i) {
  return face_flux_at_u(row_up, w_up, q_sum_up, i) - face_flux_at_u(row_k, w, q_sum_down, i);
}

// The same with the sums taken from the rows of q: (q_up + q) above, (q + q_down) below.
inline float flux_z_at_u(float row_up, const float* w_up, float row_k, const float* w, const float* q_up,
                         const float* q, const float* q_down, int i) {
  return flux_z_at_u(row_up, w_up, q_up[i] + q[i], row_k, w, q[i] + q_down[i], i);
}

// At w points, along x: (u_down(i+1) + u(i+1)) (w(i+1) + w(i)) - (u_down(i) + u(i)) (w(i) + w(i-1)),
// u averaged to the w level from the levels k-1 and k.
inline float flux_x_at_w(const float* u, const float* u_down, const float* w, int i) {
  return (u_down[i + 1] + u[i + 1]) * (w[i + 1] + w[i]) - (u_down[i] + u[i]) * (w[i] + w[i - 1]);
}

// At w points, across levels: rou(k) (w_up + w)^2 - rou(k-1) (w + w_down)^2.
inline float flux_z_at_w(float rou_k, float rou_down, const float* w_up, const float* w, const float* w_down, int i) {
  const float above = w_up[i] + w[i], below = w[i] + w_down[i];
  return rou_k * (above * above) - rou_down * (below * below);
}

// At scalar points, along x: u(i+1) (q(i+1) + q(i)) - u(i) (q(i) + q(i-1)).
inline float flux_x_at_scalar(const float* u, const float* q, int i) {
  return u[i + 1] * (q[i + 1] + q[i]) - u[i] * (q[i] + q[i - 1]);
}

// At scalar points, across levels: row(k+1) w_up(i) a - row(k) w(i) b, the
// mass fluxes through the top and bottom faces times what they carry.
inline float flux_z_at_scalar(float row_up, const float* w_up, float a, float row_k, const float* w, float b, int i) {
  return row_up * w_up[i] * a - row_k * w[i] * b;
}

// ---- buoyancy --------------------------------------------------------------------

// theta'/theta0 averaged to w level k from the scalar levels k and k-1
// (times g/2 it is the buoyancy acceleration).
inline float theta_ratio_at_w(const float* th, const float* th_down, float theta0, float theta0_down, int i) {
  return th[i] / theta0 + th_down[i] / theta0_down;
}

// ---- lateral radiation condition ---------------------------------------------------

// The phase speeds at the boundary faces 2 (left) and nx (right): the
// advecting speed minus or plus cstar, kept only where it points out of the
// domain (a speed into the domain gives 0, which holds the past value).
inline float outflow_speed_left(float speed, float cstar) { return std::min(speed - cstar, 0.0f); }
inline float outflow_speed_right(float speed, float cstar) { return std::max(speed + cstar, 0.0f); }

// ---- divergence --------------------------------------------------------------------

// row(k+1) f_up(i) - row(k) f(i): the density-weighted difference across a scalar level.
inline float mass_difference_z(float row_up, const float* f_up, float row_k, const float* f, int i) {
  return row_up * f_up[i] - row_k * f[i];
}

// The density-weighted divergence at scalar point (i,k) of a field with u
// component fu and w component fw: (fu(i+1) - fu(i))/dx + (row(k+1) fw_up(i) - row(k) fw(i))/(dz rou(k)).
inline float mass_divergence(const float* fu, const float* fw_up, const float* fw, float row_up, float row_k, float dx,
                             float dz_rou, int i) {
  return (fu[i + 1] - fu[i]) / dx + mass_difference_z(row_up, fw_up, row_k, fw, i) / dz_rou;
}

// ---- ghost levels ------------------------------------------------------------------

// Levels 1 and nz of u and v copy their neighbours 2 and nz-1, faces 2..nx.
inline void copy_top_and_bottom(float* bottom, const float* above_bottom, float* top, const float* below_top, int nx) {
  for (int i = 2; i <= nx; ++i) {
    bottom[i] = above_bottom[i];
    top[i] = below_top[i];
  }
}

}  // namespace kosa::stencil
