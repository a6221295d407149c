// Cooling zone: set-up of the storm-adaptive cooling zone and the cold block.
//
// Runs once at start-up; the main program calls it when icoolzone > 0.
//   icoolzone = 1  storm-adaptive zone: the theta equation relaxes theta'
//                  inside [icooll, icoolr] x (zu <= cz_depth) towards
//                  -cz_ampl; coolzone_update moves the zone after each step.
//   icoolzone = 2  impulsive cold block: the same rectangle is set to
//                  -cz_ampl once, here, and left to the dynamics.
#include "forcing/cases.h"

#include <algorithm>

#include "forcing/coolzone_columns.h"
#include "io/stop.h"
#include "state/boundary.h"
#include "state/truncate.h"

namespace kosa {

namespace {

// ---- impulsive cold block ------------------------------------------------------
// The block's right edge is a fraction of nx, so cz_rightedge > 1 puts it
// beyond the last column; only the part on the grid is filled (columns
// icooll..min(icoolr, nx)), so nothing is written past the grid or the array.
void fill_cold_block(ModelState& s) {
  const CoolzoneCase& cz = s.coolzone_case;
  const int nz = s.dsize.nz;
  const float dz = s.grids.dz;
  const int last = std::min(cz.icoolr, s.dsize.nx);
  const float th_block = -cz.cz_ampl;
  for (int k = 2; k <= nz - 1; ++k) {
    if (!((static_cast<float>(k) - 1.5f) * dz <= cz.cz_depth)) continue;  // a NaN depth fills no level
    float* th_now = s.ptemp.th_now.row(k);
    float* th_past = s.ptemp.th_past.row(k);
    for (int i = cz.icooll; i <= last; ++i) {
      th_now[i] = th_block;
      th_past[i] = th_block;
    }
  }
  scalarbc(s, s.ptemp.th_now);
  scalarbc(s, s.ptemp.th_past);
}

}  // namespace

void coolzone(ModelState& s) {
  CoolzoneCase& cz = s.coolzone_case;
  cz.igf = 9999;  // no gust front yet

  // The cold block has no relaxation (the configuration zeroed its cooling
  // rate), so cz_rinv stays 0 for it; the adaptive zone cannot do without one.
  if (cz.cz_coolrate == 0.0f) {
    if (cz.icoolzone != 2) stop(" cooling rate is zero with icoolzone=1.  cannot continue.");
  } else {
    cz.cz_rinv = 1.0f / cz.cz_coolrate;
  }

  cz.icoolr = truncate_to_int(cz.cz_rightedge * static_cast<float>(s.dsize.nx));
  cz.icoolw = truncate_to_int(cz.cz_width / s.grids.dx);
  print(s, " cooling zone width is ", cz.icoolw, " grid points ");
  // A zone wider than its right edge allows starts at the first interior column.
  cz.icooll = std::max(coolzone_columns::left_edge(cz.icoolr, cz.icoolw), 2);

  if (cz.icoolzone == 2) fill_cold_block(s);
}

}  // namespace kosa
