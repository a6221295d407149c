// The upwind-biased advection's departure from the centred scheme (Wicker and
// Skamarock 2002, MWR 130), level by level; the scheme is described with its
// declarations.
#include "dynamics/upwind_advection.h"

#include <algorithm>
#include <cmath>

#include "state/lateral.h"

namespace kosa {

namespace {

// The order a face between L and L+1 of a line whose valid points are
// first..last takes: 5 where L-2..L+3 lie on it, 3 where L-1..L+2 do, else 2.
int face_order(int l, int first, int last) {
  if (l - 2 >= first && l + 3 <= last) return 5;
  if (l - 1 >= first && l + 2 <= last) return 3;
  return 2;
}

// The six points around the face between columns l and l+1 of a row; on a
// periodic domain the columns wrap (lateral.h), on an open one they are
// within the row (face_order saw to it).
FacePoints row_points(const float* q, int l, const Columns& c) {
  if (!c.periodic) return {q[l - 2], q[l - 1], q[l], q[l + 1], q[l + 2], q[l + 3]};
  return {q[c.wrap(l - 2)], q[c.wrap(l - 1)], q[c.wrap(l)], q[c.wrap(l + 1)], q[c.wrap(l + 2)], q[c.wrap(l + 3)]};
}

// The horizontal departures of the faces between columns l and l+1 for
// l = l_first..l_last into flux[l], the advecting speed of face l in
// speed[l].  Where the whole stencil lies on the valid points of the row
// (which on a periodic domain hold the wrapped columns too: its ghost
// columns are copies), the 5th-order loop reads the row directly and
// vectorises; the faces near the sides take the order and the wrapping their
// place allows.
void row_departures(const Field2D& now, const Field2D& past, int k, int l_first, int l_last, const Columns& c,
                    int valid_first, int valid_last, const float* __restrict speed, float* __restrict flux) {
  const float* __restrict qn = now.row(k);
  const float* __restrict qp = past.row(k);
  const int fast_first = std::max(l_first, valid_first + 2), fast_last = std::min(l_last, valid_last - 3);
  const auto edge = [&](int l) {
    const int order = c.periodic ? 5 : face_order(l, valid_first, valid_last);
    flux[l] = order == 2 ? 0.0f : upwind_departure(order, speed[l], row_points(qn, l, c), row_points(qp, l, c));
  };
  for (int l = l_first; l <= std::min(l_last, fast_first - 1); ++l) edge(l);
  for (int l = fast_first; l <= fast_last; ++l) {
    const FacePoints n{qn[l - 2], qn[l - 1], qn[l], qn[l + 1], qn[l + 2], qn[l + 3]};
    const FacePoints p{qp[l - 2], qp[l - 1], qp[l], qp[l + 1], qp[l + 2], qp[l + 3]};
    flux[l] = upwind_departure(5, speed[l], n, p);
  }
  for (int l = std::max(l_first, fast_last + 1); l <= l_last; ++l) edge(l);
}

// The vertical departures through the face between levels l and l+1 at
// columns i_first..i_last into flux[i], the mass-weighted speed of column i
// in speed[i].  The order is the level's, so the loop over the columns
// vectorises.
template <int Order>
void level_departures_of_order(const float* const* n, const float* const* p, int i_first, int i_last,
                               const float* __restrict speed, float* __restrict flux) {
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
  for (int i = i_first; i <= i_last; ++i) {
    const FacePoints qn{n0[i], n1[i], n2[i], n3[i], n4[i], n5[i]};
    const FacePoints qp{p0[i], p1[i], p2[i], p3[i], p4[i], p5[i]};
    flux[i] = upwind_departure(Order, speed[i], qn, qp);
  }
}

void level_departures(const Field2D& now, const Field2D& past, int l, int i_first, int i_last, int valid_first,
                      int valid_last, const float* speed, float* flux) {
  const int order = face_order(l, valid_first, valid_last);
  if (order == 2) {
    for (int i = i_first; i <= i_last; ++i) flux[i] = 0.0f;
    return;
  }
  // Rows l-2..l+3; those outside the 3rd-order stencil are not read.
  const int reach = order == 5 ? 2 : 1;
  const float* n[6];
  const float* p[6];
  for (int j = 0; j < 6; ++j) {
    const int level = std::clamp(l - 2 + j, l - reach, l + 1 + reach);
    n[j] = now.row(level);
    p[j] = past.row(level);
  }
  if (order == 5) {
    level_departures_of_order<5>(n, p, i_first, i_last, speed, flux);
  } else {
    level_departures_of_order<3>(n, p, i_first, i_last, speed, flux);
  }
}

// Scratch rows of one level, rows 1..6 of the level's scheme rows (row 0
// is the caller's rate): the departures through the faces along x and
// through the levels below and above, and the speeds of each.
struct LevelFluxes {
  float* x;
  float* below;
  float* above;
  float* speed_x;
  float* speed_below;
  float* speed_above;
  LevelFluxes(const ModelState& s, int k)
      : x(scheme_row(s, k, 1)),
        below(scheme_row(s, k, 2)),
        above(scheme_row(s, k, 3)),
        speed_x(scheme_row(s, k, 4)),
        speed_below(scheme_row(s, k, 5)),
        speed_above(scheme_row(s, k, 6)) {}
};

}  // namespace

// theta' through the u faces i (between columns i-1 and i), speed u(i,k),
// and through the w levels k and k+1, mass flux row w.
void theta_upwind_rate(const ModelState& s, int k, float* rate) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const Columns c = columns(s);
  const Field2D& now = s.ptemp.th_now;
  const Field2D& past = s.ptemp.th_past;
  const float* u = s.uwind.u_now.row(k);
  const float* w = s.wwind.w_now.row(k);
  const float* w_up = s.wwind.w_now.row(k + 1);
  const Base& b = s.base;
  LevelFluxes f(s, k);
  for (int l = 1; l <= nx - 1; ++l) f.speed_x[l] = u[l + 1];
  const float row_k = b.row[k], row_up = b.row[k + 1];
  for (int i = 2; i <= nx - 1; ++i) {
    f.speed_below[i] = row_k * w[i];
    f.speed_above[i] = row_up * w_up[i];
  }
  row_departures(now, past, k, 1, nx - 1, c, 1, nx, f.speed_x, f.x);
  level_departures(now, past, k - 1, 2, nx - 1, 1, nz, f.speed_below, f.below);
  level_departures(now, past, k, 2, nx - 1, 1, nz, f.speed_above, f.above);
  const float dx = s.grids.dx, dz_rou = s.grids.dz * b.rou[k];
  for (int i = 2; i <= nx - 1; ++i) rate[i] = -((f.x[i] - f.x[i - 1]) / dx + (f.above[i] - f.below[i]) / dz_rou);
}

namespace {

// u or v (q) at the u faces: along x through the cell centres between faces
// l and l+1, speed (u(l) + u(l+1))/2; across the w levels at the corners,
// mass flux row (w(i-1) + w(i))/2.  Faces 2..nx hold values on an open
// domain (column 1 stays 0).
void face_upwind_rate(const ModelState& s, const Field2D& now, const Field2D& past, int k, float* rate) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const Columns c = columns(s);
  const float* u = s.uwind.u_now.row(k);
  const float* w = s.wwind.w_now.row(k);
  const float* w_up = s.wwind.w_now.row(k + 1);
  const Base& b = s.base;
  LevelFluxes f(s, k);
  const int first = c.periodic ? 2 : 3;
  // Column 1 of w is column nx-1's copy on a periodic domain.
  for (int l = first - 1; l <= nx - 1; ++l) f.speed_x[l] = 0.5f * (u[l] + u[l + 1]);
  const float row_k = b.row[k], row_up = b.row[k + 1];
  for (int i = first; i <= nx - 1; ++i) {
    f.speed_below[i] = row_k * (0.5f * (w[i - 1] + w[i]));
    f.speed_above[i] = row_up * (0.5f * (w_up[i - 1] + w_up[i]));
  }
  row_departures(now, past, k, first - 1, nx - 1, c, 2, nx, f.speed_x, f.x);
  level_departures(now, past, k - 1, first, nx - 1, 1, nz, f.speed_below, f.below);
  level_departures(now, past, k, first, nx - 1, 1, nz, f.speed_above, f.above);
  const float dx = s.grids.dx, dz_rou = s.grids.dz * b.rou[k];
  for (int i = first; i <= nx - 1; ++i) rate[i] = -((f.x[i] - f.x[i - 1]) / dx + (f.above[i] - f.below[i]) / dz_rou);
}

}  // namespace

void u_upwind_rate(const ModelState& s, int k, float* rate) {
  face_upwind_rate(s, s.uwind.u_now, s.uwind.u_past, k, rate);
}

void v_upwind_rate(const ModelState& s, int k, float* rate) {
  face_upwind_rate(s, s.vwind.v_now, s.vwind.v_past, k, rate);
}

// w along x through the u faces i (between columns i-1 and i) at the w
// level, speed (u(i,k-1) + u(i,k))/2; across the scalar levels k-1 and k,
// mass flux rou (w(k) + w(k+1))/2.  w levels 2 (the ground) to nz (the lid).
void w_upwind_rate(const ModelState& s, int k, float* rate) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const Columns c = columns(s);
  const Field2D& now = s.wwind.w_now;
  const Field2D& past = s.wwind.w_past;
  const float* u = s.uwind.u_now.row(k);
  const float* u_below = s.uwind.u_now.row(k - 1);
  const float* w_dn = now.row(k - 1);
  const float* w = now.row(k);
  const float* w_up = now.row(k + 1);
  const Base& b = s.base;
  LevelFluxes f(s, k);
  for (int l = 1; l <= nx - 1; ++l) f.speed_x[l] = 0.5f * (u_below[l + 1] + u[l + 1]);
  const float rou_dn = b.rou[k - 1], rou_k = b.rou[k];
  for (int i = 2; i <= nx - 1; ++i) {
    f.speed_below[i] = rou_dn * (0.5f * (w_dn[i] + w[i]));
    f.speed_above[i] = rou_k * (0.5f * (w[i] + w_up[i]));
  }
  row_departures(now, past, k, 1, nx - 1, c, 1, nx, f.speed_x, f.x);
  level_departures(now, past, k - 1, 2, nx - 1, 2, nz, f.speed_below, f.below);
  level_departures(now, past, k, 2, nx - 1, 2, nz, f.speed_above, f.above);
  const float dx = s.grids.dx, dz_row = s.grids.dz * b.row[k];
  for (int i = 2; i <= nx - 1; ++i) rate[i] = -((f.x[i] - f.x[i - 1]) / dx + (f.above[i] - f.below[i]) / dz_row);
}

}  // namespace kosa
