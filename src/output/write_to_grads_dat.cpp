// write_to_grads_dat: one field, moved to the scalar points, as nz-2 level records of the data file.
#include "io/netcdf_series.h"
#include "io/output_file.h"
#include "output/grads.h"
#include "state/run_observer.h"

namespace kosa {

namespace {

// The work grid t over the active grid only, k = 1..nz, i = 1..nx.
void clear_work(Field2D& t, int nx, int nz) {
  for (int k = 1; k <= nz; ++k) {
    float* tk = t.row(k);
    for (int i = 1; i <= nx; ++i) tk[i] = 0.0f;
  }
}

// Mode 0, scalar points: t = f + fac p(k).
void at_centres(Field2D& t, const Field2D& f, int nx, int nz, const Profile& p, float fac) {
  for (int k = 1; k <= nz; ++k) {
    const float base = fac * p[k];
    const float* fk = f.row(k);
    float* tk = t.row(k);
    for (int i = 1; i <= nx; ++i) tk[i] = fk[i] + base;
  }
}

// Mode 1, u points on the left face of cell i: the mean of faces i and i+1.
// t(nx,k) would need face nx+1; it is left alone and never written.
void from_left_faces(Field2D& t, const Field2D& f, int nx, int nz, const Profile& p, float fac) {
  for (int k = 1; k <= nz; ++k) {
    const float base = fac * p[k];
    const float* fk = f.row(k);
    float* tk = t.row(k);
    for (int i = 1; i <= nx - 1; ++i) tk[i] = 0.5f * (fk[i] + fk[i + 1]) + base;
  }
}

// Mode 2, w points on the bottom face of cell k: the mean of faces k and k+1,
// each completed with its own profile value first.  Level nz is never written.
void from_bottom_faces(Field2D& t, const Field2D& f, int nx, int nz, const Profile& p, float fac) {
  for (int k = 1; k <= nz - 1; ++k) {
    const float base = fac * p[k];
    const float base_above = fac * p[k + 1];
    const float* fk = f.row(k);
    const float* fa = f.row(k + 1);
    float* tk = t.row(k);
    for (int i = 1; i <= nx; ++i) tk[i] = 0.5f * ((fk[i] + base) + (fa[i] + base_above));
  }
}

// Mode 3, lower-left corners: the mean along x on faces k and k+1, then
// across them; interior points only, which is all that is written.
void from_corners(Field2D& t, const Field2D& f, int nx, int nz, const Profile& p, float fac) {
  for (int k = 2; k <= nz - 1; ++k) {
    const float base = fac * p[k];
    const float base_above = fac * p[k + 1];
    const float* fk = f.row(k);
    const float* fa = f.row(k + 1);
    float* tk = t.row(k);
    for (int i = 2; i <= nx - 1; ++i) {
      tk[i] = 0.5f * (0.5f * (fk[i] + fk[i + 1]) + base + 0.5f * (fa[i] + fa[i + 1]) + base_above);
    }
  }
}

}  // namespace

// ld and ldz are the field's own row stride and level count, which Field2D
// already carries; they are kept in the argument list so that every caller
// states them.
void write_to_grads_dat(ModelState& s, const Field2D& field, int /*ld*/, int /*ldz*/, int nx, int nz,
                        const Profile& prof, float fac, int mode) {
  // The preallocated work grid: output runs inside the time loop.
  Field2D& t = s.temporary.work;
  clear_work(t, nx, nz);
  switch (mode) {
    case 0:
      at_centres(t, field, nx, nz, prof, fac);
      break;
    case 1:
      from_left_faces(t, field, nx, nz, prof, fac);
      break;
    case 2:
      from_bottom_faces(t, field, nx, nz, prof, fac);
      break;
    case 3:
      from_corners(t, field, nx, nz, prof, fac);
      break;
    default:
      break;  // an unknown mode writes a field of zeros
  }
  // One record per interior level, i = 2..nx-1 (empty for nx = 2, the
  // narrowest grid the configuration allows).
  const int count = nx - 2;
  if (s.units.dat->is_open()) {
    for (int k = 2; k <= nz - 1; ++k) s.units.dat->write_record(t.row(k) + 2, count);
  }
  if (s.units.observer != nullptr) s.units.observer->output_field(s, t);
  // The NetCDF file gets the very same numbers.
  if (s.units.nc->is_open()) {
    for (int k = 2; k <= nz - 1; ++k) s.units.nc->put_level(k - 2, t.row(k) + 2);
    s.units.nc->end_field();
  }
}

}  // namespace kosa
