// Random flux multipliers over land for the surface heat flux.
//
// Fills `addflx` at the interior columns; `surface` calls it when irand = 1.
// A linear congruential generator with a fixed seed, so every run draws the
// same sequence.  Columns 1 and nx are left alone (the flux is applied to
// interior columns only).
#include "forcing/cases.h"
#include "io/print.h"

namespace kosa {

void randnum(ModelState& s) {
  HeatfluxCase& hf = s.heatflux_case;
  const int nx = s.dsize.nx;

  // 2045 * 1048575 + 1 stays below 2^31, so the int arithmetic cannot overflow.
  int seed = 12357;
  for (int i = 2; i <= nx - 1; ++i) {
    seed = (2045 * seed + 1) % 1048576;
    const float r = static_cast<float>(seed + 1) / 1048577.0f;  // in (0, 1]
    // The seed advances over sea too, so a column's value does not depend on the coast.
    hf.addflx[i] = i >= hf.icoast ? (r - 0.5f) * 0.1f + 1.0f : 1.0f;
    print(s, " i ", i, " addflx ", hf.addflx[i]);
  }
}

}  // namespace kosa
