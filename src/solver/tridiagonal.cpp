// Tridiagonal solves along one row.
#include "solver/tridiagonal.h"

#include <cmath>

namespace kosa::solver {

void solve_tridiagonal_pivoting(int m, const float* lower, const float* diag, float shift, const float* upper, float* x,
                                float* u0, float* u1, float* u2) {
  // The row being eliminated has its entries in columns i and i+1 (c0, c1);
  // the next row has lower[i+1], its diagonal and upper[i+1].  The larger of
  // the two candidates in column i becomes pivot row i of the factor.
  float c0 = diag[0] + shift;
  float c1 = m > 1 ? upper[0] : 0.0f;
  float rhs = x[0];
  for (int i = 0; i + 1 < m; ++i) {
    const float l = lower[i + 1];
    const float e0 = diag[i + 1] + shift;
    const float e1 = i + 2 < m ? upper[i + 1] : 0.0f;
    const float next_rhs = x[i + 1];
    if (std::fabs(c0) >= std::fabs(l)) {
      const float f = l == 0.0f ? 0.0f : l / c0;
      u0[i] = c0;
      u1[i] = c1;
      u2[i] = 0.0f;
      x[i] = rhs;
      c0 = e0 - f * c1;
      c1 = e1;
      rhs = next_rhs - f * rhs;
    } else {
      const float f = c0 / l;
      u0[i] = l;
      u1[i] = e0;
      u2[i] = e1;
      x[i] = next_rhs;
      c0 = c1 - f * e0;
      c1 = -f * e1;
      rhs = rhs - f * next_rhs;
    }
  }
  u0[m - 1] = c0;
  x[m - 1] = rhs / c0;
  if (m >= 2) x[m - 2] = (x[m - 2] - u1[m - 2] * x[m - 1]) / u0[m - 2];
  for (int i = m - 3; i >= 0; --i) x[i] = (x[i] - u1[i] * x[i + 1] - u2[i] * x[i + 2]) / u0[i];
}

namespace {

// The weights of the rows in the mean, in order: visit(i, weight, rescale),
// rescale when the running sums are to be rescaled after row i.  They grow or
// decay geometrically for general coefficients: rescaled together before they
// leave the range of a double.
template <class Visit>
void for_each_weight(int m, const float* lower, const float* upper, Visit visit) {
  double weight = 1.0;
  for (int i = 0; i < m; ++i) {
    const double row_weight = weight;
    if (i + 1 < m) weight *= static_cast<double>(upper[i]) / lower[i + 1];
    const bool rescale = std::fabs(weight) > 1e150;
    if (rescale) weight *= 1e-150;
    visit(i, row_weight, rescale);
  }
}

// The consistent system in flux form, ratio(i) = lower[i+1] / upper[i].
template <class Ratio>
void solve_flux_form(int m, const float* upper, Ratio ratio, double mean, float* x, int stride) {
  double phi = x[0] - mean;
  double xi = 0.0;
  x[0] = 0.0f;
  for (int i = 0; i + 1 < m; ++i) {
    const double next_rhs = x[(i + 1) * stride] - mean;
    xi += phi / upper[i];
    phi = next_rhs + ratio(i) * phi;
    x[(i + 1) * stride] = static_cast<float>(xi);
  }
}

}  // namespace

void solve_zero_row_sum_tridiagonal(int m, const float* lower, const float* upper, float* x, int stride) {
  double weighted = 0.0, total = 0.0;
  for_each_weight(m, lower, upper, [&](int i, double weight, bool rescale) {
    weighted += weight * x[i * stride];
    total += weight;
    if (rescale) {
      weighted *= 1e-150;
      total *= 1e-150;
    }
  });
  solve_flux_form(
      m, upper, [&](int i) { return static_cast<double>(lower[i + 1]) / upper[i]; }, weighted / total, x, stride);
}

void ZeroRowSumTridiagonal::prepare(int m, const float* lower, const float* upper) {
  m_ = m;
  weight_.assign(m, 0.0);
  rescaled_.assign(m, 0);
  ratio_.assign(m, 0.0);
  upper_.assign(upper, upper + m);
  double total = 0.0;
  for_each_weight(m, lower, upper, [&](int i, double weight, bool rescale) {
    weight_[i] = weight;
    rescaled_[i] = rescale;
    total += weight;
    if (rescale) total *= 1e-150;
  });
  total_ = total;
  for (int i = 0; i + 1 < m; ++i) ratio_[i] = static_cast<double>(lower[i + 1]) / upper[i];
}

void ZeroRowSumTridiagonal::solve(float* x, int stride) const {
  const int m = m_;
  double weighted = 0.0;
  for (int i = 0; i < m; ++i) {
    weighted += weight_[i] * x[i * stride];
    if (rescaled_[i]) weighted *= 1e-150;
  }
  const double* ratio = ratio_.data();
  solve_flux_form(
      m, upper_.data(), [ratio](int i) { return ratio[i]; }, weighted / total_, x, stride);
}

}  // namespace kosa::solver
