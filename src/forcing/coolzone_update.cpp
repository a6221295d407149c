// Cooling zone: tracking of the gust front by the storm-adaptive zone.
//
// Runs after every step (the step completion calls it last when
// icoolzone = 1), once time exceeds cz_coolrate/3, giving the cold pool
// time to form.  The gust front is the rightmost column whose lowest level is
// at least 1 K cold; the zone's right edge moves one column per step towards
// igfgap columns behind it, and not at all while the front is missing or
// within ten columns of the right boundary.
#include "forcing/cases.h"

#include "forcing/coolzone_columns.h"
#include "io/print.h"

namespace kosa {

void coolzone_update(ModelState& s) {
  CoolzoneCase& cz = s.coolzone_case;
  if (cz.icoolzone != 1 || !(s.grids.time > cz.cz_coolrate / 3.0f)) return;

  const int nx = s.dsize.nx;
  cz.igfgap = 5;
  const int igf_before = cz.igf;
  cz.igf = 9999;
  const float* th2 = s.ptemp.th_now.row(2);
  for (int i = nx - 1; i >= 2; --i) {
    if (th2[i] <= -1.0f) {
      cz.igf = i;
      break;
    }
  }
  if (cz.igf != igf_before) {
    print(s, " time ", s.grids.time, " GF at i= ", cz.igf, " icoolr is ", cz.icoolr, " icooll is ", cz.icooll);
  }

  // No front (9999) or one too near the boundary: the zone stays.
  if (cz.igf >= nx - 10) return;

  const int icoolr_before = cz.icoolr;
  // The edge may start far off the grid; compare in a wider type.
  const long long gap = static_cast<long long>(cz.igf) - cz.icoolr;
  if (gap > cz.igfgap) {
    cz.icoolr = cz.icoolr + 1;
  } else if (gap < cz.igfgap) {
    cz.icoolr = cz.icoolr - 1;
  }
  // No lower bound here: the theta equation's loop meets the zone with the
  // interior columns, so a left edge below 2 only narrows what is cooled.
  cz.icooll = coolzone_columns::left_edge(cz.icoolr, cz.icoolw);
  if (cz.icoolr != icoolr_before) {
    print(s, " new cooling zone right edge at grid point ", cz.icoolr, " and icooll= ", cz.icooll);
  }
}

}  // namespace kosa
