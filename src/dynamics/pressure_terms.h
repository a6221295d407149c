// The pieces shared by the pressure decomposition and the anelastic step:
// the forcings of the pressure equation, its right-hand sides, the solves, the
// normalisation to point (2,2) and the acceleration diagnostics.
#pragma once

#include "state/model_state.h"

namespace kosa {

// Which terms the momentum forcings hold.  The decomposition diagnoses the
// pressure driven by advection alone; the anelastic step needs the whole
// tendency without the pressure gradient (advection, momentum source,
// diffusion), as rates per second.
enum class MomentumForcing { advection, full_tendency };

// advu at u points, k = 2..nz-1: the radiation rate at the boundary faces 2
// and nx, the forcing at the interior faces.
void u_forcing(ModelState& s, MomentumForcing terms);
// advw at w points, k = 3..nz-1, i = 2..nx-1 (wbc is the caller's).
void w_forcing(ModelState& s, MomentumForcing terms);
// buoyw = g theta'/theta averaged to w points, same points.
void buoyancy_at_w(ModelState& s);

// rhsb, rhsd and rhst at solver index (i-1,k-1) of scalar point (i,k).
// with_past_divergence: rhst also holds the divergence of the past wind over
// d2t (the anelastic step, which removes it); otherwise rhst = rhsb + rhsd.
// store_parts = false leaves rhsb and rhsd as they were (no solve of them
// follows); rhst is the same either way.
void pressure_right_hand_sides(ModelState& s, bool with_past_divergence, bool store_parts = true);

// One solve of the pressure equation in place; a nonzero solver code prints
// the label with the code and stops with "blktri".
void solve_pressure_equation(ModelState& s, Field2D& rhs, const char* label);

// p(i,k) = solution(i-1,k-1) - solution(1,1) at the interior points: every
// pressure is 0 at the first interior point (2,2).
void pressure_from_solution(const ModelState& s, const Field2D& solution, Field2D& p);

// dudt* and dwdt* from pdyn, pbyc and th_now, with their boundary routines.
void pressure_accelerations(ModelState& s);

}  // namespace kosa
