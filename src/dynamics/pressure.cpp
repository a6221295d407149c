// Pressure decomposition of the now level: the pressure that the buoyancy
// and the advection of the current flow each imply through the anelastic
// pressure equation, their sum from a third solve, and the accelerations they
// cause.  Called by the compressible step when ipressure = 1, before the time
// filter, and once at start-up for the initial pressure field.
#include "dynamics/dynamics.h"
#include "dynamics/pressure_terms.h"
#include "state/boundary.h"

namespace kosa {

void pressure(ModelState& s) {
  Blktr& b = s.blktr;
  if (ThreadTeam* team = parallel_team(s)) {
    // The same pieces, each member on a block of levels; the solves run on the team too.
    team->run([&](int member) { decomposition_forcings_of_member(s, *team, member); });
    solve_pressure_equation(s, b.rhsb, " pbyc ier ");
    solve_pressure_equation(s, b.rhsd, " pdyn ier ");
    solve_pressure_equation(s, b.rhst, " ptot ier ");
    team->run([&](int member) { pressures_and_accelerations_of_member(s, *team, member, false); });
    return;
  }
  // Forcings: advection of u (radiation rate at the boundary faces),
  // buoyancy and advection of w; zero at the ground and the top.
  u_forcing(s);
  buoyancy_at_w(s);
  w_forcing(s);
  wbc(s, b.buoyw);
  wbc(s, b.advw);
  // Buoyancy, dynamic and total right-hand sides, solved in that order.
  pressure_right_hand_sides(s);
  solve_pressure_equation(s, b.rhsb, " pbyc ier ");
  solve_pressure_equation(s, b.rhsd, " pdyn ier ");
  solve_pressure_equation(s, b.rhst, " ptot ier ");
  // Each solution relative to its value at (2,2), with ghost points.
  pressure_from_solution(s, b.rhsb, b.pbyc);
  pressure_from_solution(s, b.rhsd, b.pdyn);
  pressure_from_solution(s, b.rhst, b.ptot);
  scalarbc(s, b.pbyc);
  scalarbc(s, b.pdyn);
  scalarbc(s, b.ptot);
  // The accelerations of the two parts and their sum.
  pressure_accelerations(s);
}

}  // namespace kosa
