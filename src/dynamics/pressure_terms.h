// The pieces shared by the pressure decomposition and the anelastic step:
// the forcings of the pressure equation, its right-hand sides, the solves, the
// normalisation to point (2,2) and the acceleration diagnostics.
#pragma once

#include "state/model_state.h"

namespace kosa {

// The decomposition's forcings, the advection alone, as rates per second:
// advu at u points, k = 2..nz-1: the radiation rate at the boundary faces 2
// and nx, the advection at the interior faces.
void u_forcing(ModelState& s);
// advw at w points, k = 3..nz-1, i = 2..nx-1 (wbc is the caller's).
void w_forcing(ModelState& s);
// buoyw = g theta'/theta averaged to w points, same points.
void buoyancy_at_w(ModelState& s);

// rhsb, rhsd and rhst = rhsb + rhsd at solver index (i-1,k-1) of scalar
// point (i,k), for the decomposition.
void pressure_right_hand_sides(ModelState& s);

// The anelastic step's forcings and right-hand sides in one pass over the
// levels: advu and advw as the whole tendencies without the pressure gradient
// (advection, momentum source, diffusion), buoyw as buoyancy_at_w gives it,
// ghost points included as wbc makes them; rhst, which also
// holds the divergence of the past wind over d2t (the step removes it), and
// rhsb and rhsd only with store_parts (their solves follow); and
// u_next = u_past + d2t advu, w_next = w_past + d2t (advw + buoyw) at the
// points that the wind update then completes with the pressure gradient.
void anelastic_forcing(ModelState& s, bool store_parts);
// The same pass by one member of a team: its block of levels, with one
// barrier of the team inside.
void anelastic_forcing_of_member(ModelState& s, bool store_parts, ThreadTeam& team, int member);

// One solve of the pressure equation in place; a nonzero solver code prints
// the label with the code and stops with "blktri".
void solve_pressure_equation(ModelState& s, Field2D& rhs, const char* label);

// p(i,k) = solution(i-1,k-1) - solution(1,1) at the interior points: every
// pressure is 0 at the first interior point (2,2).
void pressure_from_solution(const ModelState& s, const Field2D& solution, Field2D& p);

// dudt* and dwdt* from pdyn, pbyc and th_now, with their boundary routines.
void pressure_accelerations(ModelState& s);

// The decomposition's pieces by one member of a team, each member on a block
// of levels, with the same results: the forcings, their wbc and the
// right-hand sides of u_forcing, buoyancy_at_w, w_forcing and
// pressure_right_hand_sides (two barriers inside); and after the solves
// pbyc, pdyn and ptot (the solution of rhst, or with total_is_sum pbyc +
// pdyn) with scalarbc, and the accelerations of pressure_accelerations
// (three barriers inside).
void decomposition_forcings_of_member(ModelState& s, ThreadTeam& team, int member);
void pressures_and_accelerations_of_member(ModelState& s, ThreadTeam& team, int member, bool total_is_sum);

}  // namespace kosa
