// Ghost-point conditions and the reset of the work fields.
#pragma once
#include "state/model_state.h"
namespace kosa {
// Zero-gradient copy into the ghost rows, then the ghost columns (scalar and u points).
void scalarbc(const ModelState& s, Field2D& f);
// w = 0 at levels 1, 2 and nz; zero-gradient copy into the ghost columns.
void wbc(const ModelState& s, Field2D& w);
// Clears the forcing shapes, the decomposition arrays, ivflag and fcor over the whole capacity.
void zeroit(ModelState& s);
}  // namespace kosa
