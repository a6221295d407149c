// Sea-breeze case: the diurnal heating shape over land, the rotation switch and the Coriolis parameter.
//
// Runs once at start-up when iseabreeze = 1, after zeroit.  Fills sb_hsrc at
// the interior points (the ghost points keep zeroit's 0), sb_omega, and with
// a latitude given ivflag = 1 and fcor.  The dynamics add sb_fac sb_hsrc to
// theta' every step, sb_fac = sin(sb_omega time) set by the main program.
#include <cmath>

#include "forcing/cases.h"
#include "io/stop.h"

namespace kosa {

void seabreeze(ModelState& s) {
  SeabreezeCase& sb = s.seabreeze_case;
  const Constants& c = s.constants;
  print(s, " called seabreeze");

  // Twice the Earth's rotation rate, 1/s.
  constexpr float two_omega_earth = 0.00014584f;
  if (sb.sb_latitude != 0.0f) {
    s.vwind.ivflag = 1;
    s.rotate.fcor = std::sin(sb.sb_latitude * c.pival / 180.0f) * two_omega_earth;
    print(s, " coriolis factor ", s.rotate.fcor);
  }

  if (sb.sb_period == 0.0f) stop(" sb_period cannot be 0");
  sb.sb_omega = (2.0f * c.pival / 86400.0f) / sb.sb_period;  // sb_period in days

  // Heating that rises across the coast (the centre column) from near 0 over
  // the sea to sb_ampl pi over land, and decays with height over sb_z0.
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const int ic = (nx + 1) / 2;
  const float dx = s.grids.dx, dz = s.grids.dz;
  for (int k = 2; k <= nz - 1; ++k) {
    const float e = std::exp(-(static_cast<float>(k) - 1.5f) * dz / sb.sb_z0);
    float* const h = sb.sb_hsrc.row(k);
    for (int i = 2; i <= nx - 1; ++i) {
      const float value = (std::atan(dx * static_cast<float>(i - ic) / sb.sb_x0) + c.pival / 2.0f) * sb.sb_ampl * e;
      h[i] = value < 0.0f ? 0.0f : value;
    }
  }
}

}  // namespace kosa
