// One anelastic step: sound waves filtered out, pi' diagnosed every step so
// that the new density-weighted wind is non-divergent, div(rho0 v_next) = 0.
//
// The momentum tendencies without the pressure gradient give, through their
// divergence, the right-hand side of the pressure equation; the divergence of
// the past wind over d2t is added so that it too is removed.  The solution's
// gradient, with the weights of the u and w equations, then cancels the
// divergence exactly (up to the part of the right-hand side that the lateral
// radiation faces make inconsistent, which the solver removes as a constant).
// With ipressure = 1 two more solves split the pressure into its buoyancy and
// dynamic parts for the acceleration diagnostics.  theta' uses the shared equation; the step
// ends with the time filter and rotation of u, w and theta'.
#include "dynamics/dynamics.h"
#include "dynamics/pressure_terms.h"
#include "dynamics/stencils.h"
#include "dynamics/theta_levels.h"
#include "io/stop.h"
#include "state/boundary.h"
#include "state/lateral.h"

namespace kosa {

namespace {

// pi' from the total's solution, relative to (2,2), and the new winds from
// it, level by level while each row is at hand: the forcing pass left
// u_next = u_past + d2t advu and w_next = w_past + d2t (advw + buoyw), and the
// pressure gradient completes them in the order of the whole formula.  The
// ghost points are those of scalarbc for pi', of copy_top_and_bottom for u
// and of wbc for w.  At the boundary faces the pressure difference is 0 (pi's
// side columns copy their neighbours), so u keeps the radiation condition
// that advu holds there.
// pi' of level k and, with it, u; ends with its ghost columns.
void pressure_and_u_at(ModelState& s, int k) {
  const int nx = s.dsize.nx;
  const Field2D& solution = s.blktr.rhst;
  Field2D& pi_now = s.piprt.pi_now;
  const float first = solution(1, 1);
  const LevelRows r(s.layout.stride, k);
  {
    const float* __restrict const x = solution.row_at(r.down);  // solver element (i-1, k-1) of scalar point (i,k)
    float* __restrict const pi = pi_now.row_at(r.at);
    for (int i = 2; i <= nx - 1; ++i) pi[i] = x[i - 1] - first;
  }
  side_columns_at(s, pi_now, k);
  const float* const pi = pi_now.row_at(r.at);
  float* __restrict const u = s.uwind.u_next.row_at(r.at);
  const float u_gradient = s.leap.dtx * s.constants.cp * s.base.tinit[k];
  for (int i = 2; i <= nx; ++i) u[i] = u[i] - u_gradient * (pi[i] - pi[i - 1]);
  // Face 1 across the period (face nx, like face 2, has its value already).
  if (periodic_sides(s)) side_columns_at(s, s.uwind.u_next, k);
}

// w at level k >= 3 from pi' of levels k-1 and k, with its ghost columns.
void w_at(ModelState& s, int k) {
  const int nx = s.dsize.nx;
  const LevelRows r(s.layout.stride, k);
  const float* const pi = s.piprt.pi_now.row_at(r.at);
  const float* const pi_below = s.piprt.pi_now.row_at(r.down);
  float* __restrict const w = s.wwind.w_next.row_at(r.at);
  const float w_gradient = 0.5f * s.leap.dtz * s.constants.cp * (s.base.tinit[k - 1] + s.base.tinit[k]);
  for (int i = 2; i <= nx - 1; ++i) w[i] = w[i] - w_gradient * (pi[i] - pi_below[i]);
  side_columns_at(s, s.wwind.w_next, k);
}

// The ghost points once every level is done: of pi', u and w in turn (part < 3).
void new_wind_ends(ModelState& s, int part) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  Field2D& u_next = s.uwind.u_next;
  switch (part) {
    case 0:
      scalarbc_ends(s, s.piprt.pi_now);
      break;
    case 1:
      stencil::copy_top_and_bottom(u_next.row(1), u_next.row(2), u_next.row(nz), u_next.row(nz - 1), nx);
      if (periodic_sides(s)) {
        side_columns_at(s, u_next, 1);
        side_columns_at(s, u_next, nz);
      }
      break;
    default:
      wbc_ends(s, s.wwind.w_next);
      break;
  }
}

void pressure_and_new_winds(ModelState& s) {
  for (int k = 2; k <= s.dsize.nz - 1; ++k) {
    pressure_and_u_at(s, k);
    if (k >= 3) w_at(s, k);
  }
  for (int part = 0; part < 3; ++part) new_wind_ends(s, part);
}

// ---- the step on a team of threads ---------------------------------------------

// The forcings and right-hand sides, and theta', each member on a block of
// levels; the ghost points of theta' once every block is done.
void forcings_and_theta_on_team(ModelState& s, bool decomposition, ThreadTeam& team) {
  const ThetaStep t = theta_step(s);
  team.run([&](int member) {
    const Block levels = block_of(2, s.dsize.nz - 1, member, team.size());
    if (t.monotone) {
      // The limiter reads the neighbouring levels' low-order solution: the
      // monotone advection takes all levels on one member (the others do
      // not read th_next before the barrier in the forcing).
      if (member == 0) monotone_theta(s, t);
    } else {
      for (int k = levels.lo; k <= levels.hi; ++k) {
        theta_level(s, t, k);
        side_columns_at(s, s.ptemp.th_next, k);
      }
    }
    anelastic_forcing_of_member(s, decomposition, team, member);  // holds a barrier
    if (member == team.size() - 1) scalarbc_ends(s, s.ptemp.th_next);
  });
}

// pi' and the new winds by blocks of levels (w at a block's first level
// reads pi' of the block below, so it waits for it), their ghost points, and
// the time filter of each member's levels (1 with level 2, nz with nz-1);
// the levels change roles once the team is done.
void new_winds_and_filter_on_team(ModelState& s, ThreadTeam& team) {
  const int nz = s.dsize.nz;
  team.run([&](int member) {
    const Block levels = block_of(2, nz - 1, member, team.size());
    for (int k = levels.lo; k <= levels.hi; ++k) {
      pressure_and_u_at(s, k);
      if (k >= 3 && k > levels.lo) w_at(s, k);
    }
    team.barrier();
    // The ends read levels 2 and nz-1 of pi' and u and write levels 1, 2 and
    // nz, none of which w at a block's first level (3 or above) touches.
    if (levels.lo <= levels.hi && levels.lo >= 3) w_at(s, levels.lo);
    for (int part = member; part < 3; part += team.size()) new_wind_ends(s, part);
    team.barrier();
    if (levels.lo > levels.hi) return;
    const int first = levels.lo == 2 ? 1 : levels.lo;
    const int last = levels.hi == nz - 1 ? nz : levels.hi;
    for (int k = first; k <= last; ++k) filter_level(s, StepKind::anelastic, k);
  });
}

}  // namespace

void anelastic(ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  Blktr& b = s.blktr;
  // Neither the forcing arrays nor the right-hand sides are cleared: every
  // element that the solver reads is written in this step first, by the
  // forcing pass, and nothing writes the others, which stay zero as zeroit
  // left them (the decomposition relies on the same).
  // There is no linearised anelastic model, nor one with rotation; nothing
  // has changed yet.
  if (s.model.linear == 1) stop("no linear");
  if (s.vwind.ivflag == 1) stop("anelastic-not-set-up-for-V");
  // The tendencies of u and w without the pressure gradient (radiation rates
  // at the boundary faces of u, zero at the ground and the top of w), the
  // buoyancy, the right-hand sides (total, and the buoyancy and dynamic parts
  // when their solves follow), and the new winds but for their pressure
  // gradient.
  const bool decomposition = b.ipressure == 1;
  ThreadTeam* const team = parallel_team(s);
  if (team != nullptr) {
    forcings_and_theta_on_team(s, decomposition, *team);
  } else {
    anelastic_forcing(s, decomposition);
    // theta' by the shared equation (ends with scalarbc).
    theta_update(s);
  }
  // Total, buoyancy and dynamic solves in that order.  The buoyancy and
  // dynamic parts, their sum and the accelerations are written out only with
  // ipressure = 1 and nothing else reads them, so without it they are not
  // computed (the total's solve does not depend on them: the solver keeps
  // nothing from one solve to the next).
  solve_pressure_equation(s, b.rhst, " anelastic routine ier ");
  if (decomposition) {
    solve_pressure_equation(s, b.rhsb, " pbyc ier ");
    solve_pressure_equation(s, b.rhsd, " pdyn ier ");
    // The two parts relative to (2,2); ptot is their sum.
    if (team != nullptr) {
      team->run([&](int member) { pressures_and_accelerations_of_member(s, *team, member, true); });
    } else {
      pressure_from_solution(s, b.rhsb, b.pbyc);
      pressure_from_solution(s, b.rhsd, b.pdyn);
      for (int k = 2; k <= nz - 1; ++k) {
        const float* pbyc = b.pbyc.row(k);
        const float* pdyn = b.pdyn.row(k);
        float* ptot = b.ptot.row(k);
        for (int i = 2; i <= nx - 1; ++i) ptot[i] = pbyc[i] + pdyn[i];
      }
      scalarbc(s, b.pbyc);
      scalarbc(s, b.pdyn);
      scalarbc(s, b.ptot);
      // Acceleration diagnostics of the two parts and their sum.
      pressure_accelerations(s);
    }
  }
  // pi' relative to (2,2) and the new winds, with their ghost points; then
  // filter and rotate u, w, theta'; pi' stays as diagnosed.
  if (team != nullptr) {
    new_winds_and_filter_on_team(s, *team);
    rotate_levels_and_track(s, StepKind::anelastic);
    return;
  }
  pressure_and_new_winds(s);
  complete_step(s, StepKind::anelastic);
}

}  // namespace kosa
