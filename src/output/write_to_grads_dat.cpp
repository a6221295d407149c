// write_to_grads_dat: one field, moved to the scalar points, as nz-2 level records of the data file.
#include "io/netcdf_series.h"
#include "io/output_file.h"
#include "output/grads.h"
#include "state/run_observer.h"

namespace kosa {

namespace {

// Level k of the work grid t, over the active grid only (i = 1..nx): cleared,
// then the field moved to the scalar points by `mode`.
void convert_level(Field2D& t, const Field2D& f, int nx, int nz, const Profile& p, float fac, int mode, int k) {
  float* tk = t.row(k);
  for (int i = 1; i <= nx; ++i) tk[i] = 0.0f;
  const float base = fac * p[k];
  const float* fk = f.row(k);
  switch (mode) {
    case 0:
      // Scalar points: t = f + fac p(k).
      for (int i = 1; i <= nx; ++i) tk[i] = fk[i] + base;
      break;
    case 1:
      // u points on the left face of cell i: the mean of faces i and i+1.
      // t(nx,k) would need face nx+1; it is left alone and never written.
      for (int i = 1; i <= nx - 1; ++i) tk[i] = 0.5f * (fk[i] + fk[i + 1]) + base;
      break;
    case 2:
      // w points on the bottom face of cell k: the mean of faces k and k+1,
      // each completed with its own profile value first.  Level nz is never written.
      if (k <= nz - 1) {
        const float base_above = fac * p[k + 1];
        const float* fa = f.row(k + 1);
        for (int i = 1; i <= nx; ++i) tk[i] = 0.5f * ((fk[i] + base) + (fa[i] + base_above));
      }
      break;
    case 3:
      // Lower-left corners: the mean along x on faces k and k+1, then across
      // them; interior points only, which is all that is written.
      if (k >= 2 && k <= nz - 1) {
        const float base_above = fac * p[k + 1];
        const float* fa = f.row(k + 1);
        for (int i = 2; i <= nx - 1; ++i)
          tk[i] = 0.5f * (0.5f * (fk[i] + fk[i + 1]) + base + 0.5f * (fa[i] + fa[i + 1]) + base_above);
      }
      break;
    default:
      break;  // an unknown mode writes a field of zeros
  }
}

}  // namespace

// ld and ldz are the field's own row stride and level count, which Field2D
// already carries; they are kept in the argument list so that every caller
// states them.
void write_to_grads_dat(ModelState& s, const Field2D& field, int /*ld*/, int /*ldz*/, int nx, int nz,
                        const Profile& prof, float fac, int mode) {
  // The preallocated work grid: output runs inside the time loop.  Level by
  // level, on the run's team when it has one (each member a block of levels).
  Field2D& t = s.temporary.work;
  if (ThreadTeam* team = parallel_team(s)) {
    team->run([&](int member) {
      const Block levels = block_of(1, nz, member, team->size());
      for (int k = levels.lo; k <= levels.hi; ++k) convert_level(t, field, nx, nz, prof, fac, mode, k);
    });
  } else {
    for (int k = 1; k <= nz; ++k) convert_level(t, field, nx, nz, prof, fac, mode, k);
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
