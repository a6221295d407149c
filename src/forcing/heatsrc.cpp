// Atmospheric heat source: the heating shape of a convective cloud.
//
// Fills `hsrc` (K/s) inside an ellipse once at start-up; the main program
// calls it when ihsrc = 1.  The vertical structure is the first vertical mode,
// or with h_modes = 2 the first minus half the second; cooling values are
// removed.  The theta equation adds h_fac * hsrc every step.  Points outside
// the ellipse keep the zero zeroit left there.
#include "forcing/cases.h"

#include <cmath>

namespace kosa {

void heatsrc(ModelState& s) {
  HeatsrcCase& hs = s.heatsrc_case;
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float dx = s.grids.dx, dz = s.grids.dz;
  const float pival = s.constants.pival;

  print(s, " called heatsrc");

  const int ic = (nx + 1) / 2;
  // The second mode is a real switch compared with 2.0 exactly: 1.0, 1.5 or
  // 3.0 all give the first mode alone.
  const float m2 = hs.h_modes == 2.0f ? 1.0f : 0.0f;

  for (int k = 2; k <= nz - 1; ++k) {
    const float z = (static_cast<float>(k) - 1.5f) * dz;
    const float zr = (z - hs.h_center_z) / hs.h_radius_z;
    const float zr2 = zr * zr;
    // sin(a) completes half a cycle over the depth 2 h_radius_z above the ground.
    const float a = z * (0.5f * pival / hs.h_radius_z);
    const float vertical = std::sin(a) + 0.5f * m2 * std::sin(-2.0f * a);
    float* hsrc = hs.hsrc.row(k);
    for (int i = 2; i <= nx - 1; ++i) {
      const float xr = dx * static_cast<float>(i - ic) / hs.h_radius_x;
      const float r = std::sqrt(xr * xr + zr2);
      if (r <= 1.0f) {
        hsrc[i] = vertical * (0.5f * hs.h_ampl) * (1.0f + std::cos(pival * r));
        if (hsrc[i] < 0.0f) hsrc[i] = 0.0f;
        if (i == ic) print(s, " k ", k, " hsrc ", hsrc[i], " z ", z);
      }
    }
  }
}

}  // namespace kosa
