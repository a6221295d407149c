// Ghost-point conditions and the reset of the work fields.
//
// Every grid has nx >= 2 and nz >= 3 (the configuration refuses any other):
// each ghost column and level has an interior neighbour to copy from.
#pragma once
#include "state/model_state.h"
namespace kosa {
// Zero-gradient copy into the ghost rows, then the ghost columns (scalar and u points).
void scalarbc(const ModelState& s, Field2D& f);
// w = 0 at levels 1, 2 and nz; zero-gradient copy into the ghost columns.
void wbc(const ModelState& s, Field2D& w);
// The same for a field computed level by level: side_columns_at gives the
// ghost columns of interior level k (2..nz-1) once that level is done, and
// after the last level scalarbc_ends / wbc_ends do the rest of scalarbc / wbc
// (w: levels 1 and 2 as well as nz).
// On a periodic domain the ghost columns are the interior columns across
// the period instead (state/lateral.h).
inline void side_columns_at(const ModelState& s, Field2D& f, int k) {
  const int nx = s.dsize.nx;
  float* const r = f.row(k);
  if (s.schemes.lateral == static_cast<int>(LateralBoundary::periodic)) {
    r[1] = r[nx - 1];
    r[nx] = r[2];
    return;
  }
  r[1] = r[2];
  r[nx] = r[nx - 1];
}
void scalarbc_ends(const ModelState& s, Field2D& f);
void wbc_ends(const ModelState& s, Field2D& w);
// Clears the forcing shapes, the decomposition arrays, ivflag and fcor, each field whole.
void zeroit(ModelState& s);
}  // namespace kosa
