// Real-to-integer conversion of the model, defined for every input.
#pragma once

#include <climits>
#include <cmath>

namespace kosa {

// Truncation toward zero, as the model converts reals to integers; NaN gives 0
// and values beyond the integer range saturate, so that an absurd input (a
// huge plot/dt, cz_rightedge * nx, an output interval in minutes) is never
// undefined behaviour.
inline int truncate_to_int(float x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0f) return INT_MAX;
  if (x <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(x);
}

}  // namespace kosa
