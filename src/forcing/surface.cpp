// Surface heat flux over land: the ground temperature and flux multiplier rows.
//
// Fills `tsurf` and `addflx` of heatflux_case once at start-up; the main
// program calls it when ishflux = 1.  The flux itself is computed every step
// by the theta equation from these rows, cdh and the wind.
#include "forcing/cases.h"

namespace kosa {

void surface(ModelState& s) {
  HeatfluxCase& hf = s.heatflux_case;
  const int nx = s.dsize.nx;
  const float t_air = s.base.tinit[2];

  // Columns left of the coast are sea, the coast column and those right of it
  // land: the ground there starts tdelt warmer than the air above it.
  for (int i = 1; i <= nx; ++i) {
    hf.tsurf[i] = i < hf.icoast ? t_air : t_air + hf.tdelt;
  }

  if (hf.irand == 1) {
    randnum(s);
  } else {
    for (int i = 1; i <= nx; ++i) hf.addflx[i] = 1.0f;
  }
}

}  // namespace kosa
