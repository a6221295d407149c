#include "control/field_peak.h"

#include <cmath>

namespace kosa {

FieldPeak largest_magnitude(const Field2D& f, int nx, int nz, bool where) {
  // The maximum first, in sixteen independent lanes so that the loop runs on
  // vectors: the largest of a set of numbers does not depend on the order in
  // which they are compared.  A lane starts at 0 and never takes a NaN.
  constexpr int lanes = 16;
  float lane[lanes] = {};
  float largest = 0.0f;
  for (int k = 1; k <= nz; ++k) {
    const float* row = f.row(k);
    int i = 1;
    for (; i + lanes - 1 <= nx; i += lanes) {
      for (int j = 0; j < lanes; ++j) {
        const float a = std::fabs(row[i + j]);
        lane[j] = a > lane[j] ? a : lane[j];
      }
    }
    for (; i <= nx; ++i) {
      const float a = std::fabs(row[i]);
      largest = a > largest ? a : largest;
    }
  }
  for (float a : lane) largest = a > largest ? a : largest;

  // Then its first point: the one a scan keeping strictly larger values keeps.
  FieldPeak peak;
  peak.magnitude = largest;
  if (!where || !(largest > 0.0f)) return peak;
  for (int k = 1; k <= nz; ++k) {
    const float* row = f.row(k);
    for (int i = 1; i <= nx; ++i) {
      if (std::fabs(row[i]) == largest) {
        peak.i = i;
        peak.k = k;
        return peak;
      }
    }
  }
  return peak;
}

}  // namespace kosa
