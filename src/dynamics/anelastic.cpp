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
#include "io/stop.h"
#include "state/boundary.h"

namespace kosa {

namespace {

// u and w from their tendencies and the diagnosed pressure.  At the
// boundary faces the pressure difference is 0 (scalarbc copied the column),
// so u keeps the radiation condition that advu holds there.
void update_winds(ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float d2t = s.grids.d2t, dtx = s.leap.dtx, dtz = s.leap.dtz, cp = s.constants.cp;
  const Base& base = s.base;
  for (int k = 2; k <= nz - 1; ++k) {
    const float* past = s.uwind.u_past.row(k);
    const float* advu = s.blktr.advu.row(k);
    const float* pi = s.piprt.pi_now.row(k);
    float* next = s.uwind.u_next.row(k);
    const float gradient = dtx * cp * base.tinit[k];
    for (int i = 2; i <= nx; ++i) next[i] = past[i] + d2t * advu[i] - gradient * (pi[i] - pi[i - 1]);
  }
  for (int k = 3; k <= nz - 1; ++k) {
    const float* past = s.wwind.w_past.row(k);
    const float* advw = s.blktr.advw.row(k);
    const float* buoyw = s.blktr.buoyw.row(k);
    const float* pi = s.piprt.pi_now.row(k);
    const float* pi_below = s.piprt.pi_now.row(k - 1);
    float* next = s.wwind.w_next.row(k);
    const float gradient = 0.5f * dtz * cp * (base.tinit[k - 1] + base.tinit[k]);
    for (int i = 2; i <= nx - 1; ++i) next[i] = past[i] + d2t * (advw[i] + buoyw[i]) - gradient * (pi[i] - pi_below[i]);
  }
}

}  // namespace

void anelastic(ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  Blktr& b = s.blktr;
  // Neither the forcing arrays nor the right-hand sides are cleared: every
  // element that the solver and the wind update read is written in this step
  // first (advu by u_forcing, advw and buoyw by w_forcing, buoyancy_at_w and
  // wbc, the right-hand sides by pressure_right_hand_sides), and nothing
  // writes the others, which stay zero as zeroit left them (the
  // decomposition relies on the same).
  // There is no linearised anelastic model.
  if (s.model.linear == 1) stop("no linear");
  // u tendency without the pressure gradient.
  u_forcing(s, MomentumForcing::full_tendency);
  // Nor one with rotation; nothing prognostic has changed yet.
  if (s.vwind.ivflag == 1) stop("anelastic-not-set-up-for-V");
  // w tendency and buoyancy, zero at the ground and the top.
  w_forcing(s, MomentumForcing::full_tendency);
  buoyancy_at_w(s);
  wbc(s, b.advw);
  wbc(s, b.buoyw);
  // theta' by the shared equation (ends with scalarbc).
  theta_update(s);
  // Right-hand sides; total, buoyancy and dynamic solves in that order.  The
  // buoyancy and dynamic parts, their sum and the accelerations are written
  // out only with ipressure = 1 and nothing else reads them, so without it
  // they are not computed (the total's solve does not depend on them: the
  // solver keeps nothing from one solve to the next).
  const bool decomposition = b.ipressure == 1;
  pressure_right_hand_sides(s, true, decomposition);
  solve_pressure_equation(s, b.rhst, " anelastic routine ier ");
  if (decomposition) {
    solve_pressure_equation(s, b.rhsb, " pbyc ier ");
    solve_pressure_equation(s, b.rhsd, " pdyn ier ");
  }
  // pi' and the two parts relative to (2,2); ptot is their sum.
  pressure_from_solution(s, b.rhst, s.piprt.pi_now);
  scalarbc(s, s.piprt.pi_now);
  if (decomposition) {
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
  // The new winds.
  update_winds(s);
  // Top and bottom of u by copying; w by its boundary routine.
  Field2D& u_next = s.uwind.u_next;
  stencil::copy_top_and_bottom(u_next.row(1), u_next.row(2), u_next.row(nz), u_next.row(nz - 1), nx);
  wbc(s, s.wwind.w_next);
  // Filter and rotate u, w, theta'; pi' stays as diagnosed.
  complete_step(s, StepKind::anelastic);
}

}  // namespace kosa
