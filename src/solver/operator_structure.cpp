// Structure tests on one direction of the pressure operator.
#include "solver/operator_structure.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kosa::solver {

namespace {

// A row sum "is zero" when it is within a few roundings of its coefficients:
// bn = -an - cn stored in single precision misses the exact sum by half an
// ulp.  Anything larger is a genuinely non-singular row.
constexpr double row_sum_tolerance = 8.0 * FLT_EPSILON;

double lower_of(const float* lower, int k) { return k > 0 ? lower[k] : 0.0; }
double upper_of(const float* upper, int k, int count) { return k < count - 1 ? upper[k] : 0.0; }

}  // namespace

bool has_zero_row_sums(int count, const float* lower, const float* diag, const float* upper) {
  for (int k = 0; k < count; ++k) {
    const double l = lower_of(lower, k), d = diag[k], u = upper_of(upper, k, count);
    const double magnitude = std::fabs(l) + std::fabs(d) + std::fabs(u);
    if (!(std::fabs(l + d + u) <= row_sum_tolerance * magnitude)) return false;
    if (k < count - 1 && !(static_cast<double>(upper[k]) * lower[k + 1] > 0.0)) return false;
  }
  return true;
}

void left_null_vector(int count, const float* lower, const float* upper, double* l) {
  l[0] = 1.0;
  double largest = 1.0;
  for (int k = 0; k + 1 < count; ++k) {
    l[k + 1] = l[k] * (static_cast<double>(upper[k]) / lower[k + 1]);
    largest = std::max(largest, std::fabs(l[k + 1]));
  }
  for (int k = 0; k < count; ++k) l[k] /= largest;
}

bool is_uniform_neumann(int count, const float* lower, const float* diag, const float* upper, float& a) {
  if (count < 2) return false;
  a = upper[0];
  if (!(a > 0.0f) || !std::isfinite(a)) return false;
  const float centre = -2.0f * a;
  for (int k = 0; k < count; ++k) {
    if (k > 0 && lower[k] != a) return false;
    if (k < count - 1 && upper[k] != a) return false;
    const bool end_row = k == 0 || k == count - 1;
    if (diag[k] != (end_row ? -a : centre)) return false;
  }
  return true;
}

bool is_negative_diagonally_dominant(int count, const float* lower, const float* diag, const float* upper) {
  for (int k = 0; k < count; ++k) {
    const double off = std::fabs(lower_of(lower, k)) + std::fabs(upper_of(upper, k, count));
    if (!(diag[k] < 0.0f) || !(off <= -static_cast<double>(diag[k]) * (1.0 + row_sum_tolerance))) return false;
  }
  return true;
}

}  // namespace kosa::solver
