// Column arithmetic of the cooling zone, shared by its set-up and its tracking.
//
// The edges come from reals the user chooses (cz_rightedge * nx, cz_width/dx),
// so they may be far outside the grid; these helpers keep the conversion and
// the edge arithmetic defined for any value instead of overflowing an int.
#pragma once

#include <climits>

namespace kosa::coolzone_columns {

// The left edge icoolr - icoolw + 1, saturated to the int range.
inline int left_edge(int icoolr, int icoolw) {
  const long long l = static_cast<long long>(icoolr) - icoolw + 1;
  return l > INT_MAX ? INT_MAX : l < INT_MIN ? INT_MIN : static_cast<int>(l);
}

}  // namespace kosa::coolzone_columns
