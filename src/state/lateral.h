// The columns of the lateral boundaries: open sides, or periodic ones.
//
// On a periodic domain the interior columns 2..nx-1 repeat with the period
// nx - 2 (in m: (nx - 2) dx), and the ghost columns are their copies:
//
//     column   1     2    3   ...  nx-2  nx-1   nx
//     holds  (nx-1)  2    3   ...  nx-2  nx-1  (2)
//
// For u and v, whose point i is the left face of cell i, face nx is face 2
// and face 1 is face nx-1, so the same copies make them periodic too.
#pragma once

#include "state/model_state.h"

namespace kosa {

struct Columns {
  bool periodic;
  int nx;
  // The interior column that column i (any integer) stands for on a
  // periodic domain: 2..nx-1.  On an open one, i itself.
  int wrap(int i) const {
    if (!periodic) return i;
    const int period = nx - 2;
    const int r = (i - 2) % period;
    return 2 + (r < 0 ? r + period : r);
  }
};

inline bool periodic_sides(const ModelState& s) {
  return s.schemes.lateral == static_cast<int>(LateralBoundary::periodic);
}
inline Columns columns(const ModelState& s) { return {periodic_sides(s), s.dsize.nx}; }

// The solver's mp for the x direction: 0 periodic, 1 open.
inline int x_period_flag(const ModelState& s) { return periodic_sides(s) ? 0 : 1; }

}  // namespace kosa
