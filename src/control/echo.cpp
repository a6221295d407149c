// The parameter echo's general part; each forcing case echoes its own block.
#include "control/echo.h"

#include "control/parameter_table.h"
#include "io/print.h"

namespace kosa {

// finish_configuration calls this before it changes anything, so the lines show the namelist's own
// numbers. Calling it later would print converted values beside the old units.
void echo_general(ModelState& s, const ConfigLocals& locals) {
  const Grids& g = s.grids;
  const Base& b = s.base;
  print(s, kEchoSeparator);
  print(s, " input parameters to KOSA model ");
  print(s, kEchoSeparator);
  print(s, " BYTESWAP = ", s.grads.byteswap, " =1 if byteswapping needed");
  print(s, " NX = ", s.dsize.nx, " number of horizontal grid points");
  print(s, " NZ = ", s.dsize.nz, " number of vertical grid points");
  print(s, " DX = ", g.dx, " horizontal grid spacing (m)");
  print(s, " DZ = ", g.dz, " vertical grid spacing (m)");
  print(s, " DT = ", g.dt, " time step (s)");
  print(s, " TIMEND = ", g.timend, " model runtime (s)");
  print(s, " PLOT = ", g.plot, " plotting interval (s)");
  print(s, " IPRESSURE = ", s.blktr.ipressure, " output pressure decomps ");
  print(s, " IANELASTIC = ", s.comp.ianelastic, " anelastic=1 compressible=0");
  print(s, " CSND = ", s.sound.csnd, " sound speed (m/s)");
  print(s, " CSTAR = ", s.constants.cstar, " gravity wave speed for boundary (m/s)");
  print(s, " DKX = ", s.difus.dkx, " horizontal diffusion (m*m/s)");
  print(s, " DKZ = ", s.difus.dkz, " vertical diffusion (m*m/s)");
  print(s, " EPS = ", s.difus.eps, " leapfrog time filter (ndim)");
  // The three BV frequencies come from locals because the base state keeps only their squares,
  // which are not yet computed at this point.
  print(s, " BVPBL = ", locals.bvpbl, " PBL BV freq (1/s)");
  print(s, " PBLD = ", b.pbld, " PBL depth (m)");
  print(s, " BVTROPO = ", locals.bvtropo, " free tropospheric BV freq (1/s)");
  print(s, " TROPO = ", b.tropo, " tropopause height (m)");
  print(s, " BVSTRAT = ", locals.bvstrat, " stratospheric BV freq (1/s)");
  // A psurf of 965 prints as 965 here and becomes 96500 once finish_configuration has multiplied
  // it by 100.
  print(s, " PSURF = ", b.psurf, " surface pressure (mb)");
  print(s, " USURF = ", b.usurf, " surface wind speed (m/s)");
  print(s, "   1st layer shear ", b.shear1, " (1/s); depth ", b.sdepth1, " m");
  print(s, "   2nd layer shear ", b.shear2, " (1/s); depth ", b.sdepth2, " m");
  print(s, "   3rd layer shear ", b.shear3, " (1/s)");
  // Placed inside the closing separator, so changed values extend this block; a run that leaves
  // them at their defaults adds no line.
  echo_changed_general(s, locals, parameter_groups());
  print(s, kEchoSeparator);
}

void echo_changed_general(ModelState& s, const ConfigLocals& locals, std::span<const ParameterGroup> groups) {
  for (const ParameterGroup& group : groups) {
    // A group with a forcing case is skipped, since finish_configuration leaves its echo to that
    // case's echo_or_zero.
    if (group.forcing_case == nullptr) echo_changed(s, locals, group.parameters, " ");
  }
}

}  // namespace kosa
