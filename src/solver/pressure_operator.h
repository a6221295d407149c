// Assembly of the discrete pressure operator from the grid and the base state.
#pragma once
#include "state/model_state.h"
namespace kosa {
// Fills am, bm, cm (x, nx-2 unknowns) and an, bn, cn (z, nz-2 unknowns) of
// the operator d2p/dx2 + (1/(rho theta)) d/dz(rho theta dp/dz) at the interior
// scalar points, with zero normal gradient on all four sides.
void assemble_pressure_operator(ModelState& s);

// Assembles the operator and makes the solver's one initialising call
// (flag 0, right-hand side yinit, workspace wa); returns its error code.
int initialise_pressure_solver(ModelState& s);
}  // namespace kosa
