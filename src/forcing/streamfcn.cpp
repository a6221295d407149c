// Momentum source: the shape of an oscillating streamfunction.
//
// Fills `str` at the interior points once at start-up; the main program calls
// it when istrfcn = 1.  The shape is s_ampl sin(kx x) cos(kz (z - s_znaught)),
// one horizontal wavelength centred on the domain (or repeated across it when
// s_repeat = 1) and half a vertical wavelength around s_znaught.  The dynamics
// force u with the vertical difference of s_fac * str.  The ghost points keep
// the zeros sounding left there.
#include "forcing/cases.h"

#include <cmath>

namespace kosa {

void streamfcn(ModelState& s) {
  StrfcnCase& sf = s.strfcn_case;
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float dx = s.grids.dx, dz = s.grids.dz;
  const float pival = s.constants.pival;

  print(s, " s_ampl ", sf.s_ampl);
  print(s, " psik ", sf.psik, " psim ", sf.psim);

  const int ic = (nx + 1) / 2;
  // Limits of the horizontal phase: +-999 rad stands for "no limit" and only
  // cuts off in domains longer than about 159 wavelengths.
  float argu1_left, argu1_right;
  if (sf.s_repeat == 1.0f) {
    argu1_left = -999.0f;
    argu1_right = 999.0f;
  } else {
    argu1_left = -pival;
    argu1_right = pival;
  }
  print(s, " argu1_left= ", argu1_left);
  print(s, " argu1_right= ", argu1_right);

  const float half_pi = pival / 2.0f;
  // Column outside, level inside: the " i " lines come out one per column.
  for (int i = 2; i <= nx - 1; ++i) {
    // x of the u point: str sits on the left face of cell i.
    const float argu1 = (static_cast<float>(i - ic) - 0.5f) * dx * sf.psik;
    for (int k = 2; k <= nz - 1; ++k) {
      const float argu2 = (static_cast<float>(k - 1) * dz - sf.s_znaught) * sf.psim;
      // Strict limits: a point exactly on an edge of the window gets no source.
      if (argu1_left < argu1 && argu1 < argu1_right && -half_pi < argu2 && argu2 < half_pi) {
        sf.str(i, k) = sf.s_ampl * std::sin(argu1) * std::cos(argu2);
        if (k == 28) print(s, " i ", i, " str ", sf.str(i, k));
      } else {
        sf.str(i, k) = 0.0f;
      }
    }
  }
}

}  // namespace kosa
