// The upwind-biased advection's departure from the centred scheme (Wicker and
// Skamarock 2002, MWR 130), level by level; the scheme is described with its
// declarations.
#include "dynamics/upwind_advection.h"

#include <cmath>

#include "state/lateral.h"

namespace kosa {

float upwind_departure(int order, float v, const FacePoints& n, const FacePoints& p) {
  if (order == 5) {
    // 6th-order centred minus 2nd-order centred, and the 5th-order dissipation.
    const float centred = (7.0f * (n.l + n.r) - 8.0f * (n.m1 + n.p1) + (n.m2 + n.p2)) / 60.0f;
    const float dissipation = (10.0f * (p.r - p.l) - 5.0f * (p.p1 - p.m1) + (p.p2 - p.m2)) / 60.0f;
    return v * centred - std::fabs(v) * dissipation;
  }
  if (order == 3) {
    const float centred = ((n.l + n.r) - (n.m1 + n.p1)) / 12.0f;
    const float dissipation = (3.0f * (p.r - p.l) - (p.p1 - p.m1)) / 12.0f;
    return v * centred - std::fabs(v) * dissipation;
  }
  return 0.0f;
}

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

// The six points around the face between levels l and l+1 at column i.
FacePoints column_points(const Field2D& f, int i, int l, int order) {
  if (order == 5) return {f(i, l - 2), f(i, l - 1), f(i, l), f(i, l + 1), f(i, l + 2), f(i, l + 3)};
  if (order == 3) return {0.0f, f(i, l - 1), f(i, l), f(i, l + 1), f(i, l + 2), 0.0f};
  return {};
}

// The horizontal departures of the faces between columns l and l+1 for
// l = l_first..l_last into flux[l]: the advecting speed v(l) given per face.
template <typename Speed>
void row_departures(const Field2D& now, const Field2D& past, int k, int l_first, int l_last, const Columns& c,
                    int valid_first, int valid_last, Speed speed, float* flux) {
  const float* qn = now.row(k);
  const float* qp = past.row(k);
  for (int l = l_first; l <= l_last; ++l) {
    const int order = c.periodic ? 5 : face_order(l, valid_first, valid_last);
    flux[l] = order == 2 ? 0.0f : upwind_departure(order, speed(l), row_points(qn, l, c), row_points(qp, l, c));
  }
}

// The vertical departures through the face between levels l and l+1, at
// columns i_first..i_last into flux[i]: the mass-weighted speed given per column.
template <typename Speed>
void level_departures(const Field2D& now, const Field2D& past, int l, int i_first, int i_last, int valid_first,
                      int valid_last, Speed speed, float* flux) {
  const int order = face_order(l, valid_first, valid_last);
  for (int i = i_first; i <= i_last; ++i) {
    flux[i] = order == 2 ? 0.0f
                         : upwind_departure(order, speed(i), column_points(now, i, l, order),
                                            column_points(past, i, l, order));
  }
}

// Scratch rows of one level, on the stack of the calling level.
struct LevelFluxes {
  float x[field_stride + 4];
  float below[field_stride + 4];
  float above[field_stride + 4];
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
  const Field2D& w = s.wwind.w_now;
  const Base& b = s.base;
  LevelFluxes f;
  row_departures(
      now, past, k, 1, nx - 1, c, 1, nx, [u](int l) { return u[l + 1]; }, f.x);
  level_departures(
      now, past, k - 1, 2, nx - 1, 1, nz, [&](int i) { return b.row[k] * w(i, k); }, f.below);
  level_departures(
      now, past, k, 2, nx - 1, 1, nz, [&](int i) { return b.row[k + 1] * w(i, k + 1); }, f.above);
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
  const Field2D& w = s.wwind.w_now;
  const Base& b = s.base;
  LevelFluxes f;
  const int first = c.periodic ? 2 : 3;
  row_departures(
      now, past, k, first - 1, nx - 1, c, 2, nx, [u, &c](int l) { return 0.5f * (u[c.wrap(l)] + u[c.wrap(l + 1)]); },
      f.x);
  const auto corner = [&](int level) {
    return [&, level](int i) { return b.row[level] * (0.5f * (w(c.wrap(i - 1), level) + w(i, level))); };
  };
  level_departures(now, past, k - 1, first, nx - 1, 1, nz, corner(k), f.below);
  level_departures(now, past, k, first, nx - 1, 1, nz, corner(k + 1), f.above);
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
  const Base& b = s.base;
  LevelFluxes f;
  row_departures(
      now, past, k, 1, nx - 1, c, 1, nx, [&](int l) { return 0.5f * (u_below[l + 1] + u[l + 1]); }, f.x);
  const auto centre = [&](int level) {
    return [&, level](int i) { return b.rou[level] * (0.5f * (now(i, level) + now(i, level + 1))); };
  };
  level_departures(now, past, k - 1, 2, nx - 1, 2, nz, centre(k - 1), f.below);
  level_departures(now, past, k, 2, nx - 1, 2, nz, centre(k), f.above);
  const float dx = s.grids.dx, dz_row = s.grids.dz * b.row[k];
  for (int i = 2; i <= nx - 1; ++i) rate[i] = -((f.x[i] - f.x[i - 1]) / dx + (f.above[i] - f.below[i]) / dz_row);
}

}  // namespace kosa
