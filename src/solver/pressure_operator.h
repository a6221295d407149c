// Assembly of the discrete pressure operator from the grid and the base state.
#pragma once
#include "state/model_state.h"
namespace kosa {
// Fills am, bm, cm (x, nx-2 unknowns) and an, bn, cn (z, nz-2 unknowns).
void assemble_pressure_operator(ModelState& s);
}
