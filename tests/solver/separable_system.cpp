/*
 * Sets up test systems whose matrix is the sum of an x and a z tridiagonal part, gives them
 * right-hand sides and measures solutions in double. A system comes from model_system or
 * general_system and its right-hand side from random_rhs; a singular one can then pass through
 * make_consistent or make_inconsistent, both built on solvability_weights. dense_solve yields the
 * reference for the two difference functions, while relative_residual needs only the system. Float
 * vectors are indexed [j*idimy + i] but weights and references [j*m + i], and the two must not be
 * mixed.
 */
#include "separable_system.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "solver/pressure_operator.h"
#include "support/state_fixture.h"

namespace kosa::test {

namespace {

// The outer couplings lo[0] and up[count-1] count as zero, whatever they hold. The tolerance is
// relative because a float diagonal is a rounded sum; a row of zeros passes.
bool rows_sum_to_zero(const std::vector<float>& lo, const std::vector<float>& di, const std::vector<float>& up) {
  const int count = static_cast<int>(di.size());
  for (int k = 0; k < count; ++k) {
    const double l = k > 0 ? lo[k] : 0.0, u = k < count - 1 ? up[k] : 0.0;
    if (std::fabs(l + di[k] + u) > 1e-6 * (std::fabs(l) + std::fabs(di[k]) + std::fabs(u))) return false;
  }
  return true;
}

// Left null vector of a zero-row-sum tridiagonal matrix, scaled to l[0] = 1. It needs l[k] up[k] =
// l[k+1] lo[k+1], which gives each element from the one before: up[0] = 2 and lo[1] = 0.5 make
// l[1] = 4. Every lo after the first must be nonzero.
std::vector<double> null_vector(const std::vector<float>& lo, const std::vector<float>& up) {
  const int count = static_cast<int>(lo.size());
  std::vector<double> l(count, 1.0);
  for (int k = 0; k + 1 < count; ++k) l[k + 1] = l[k] * static_cast<double>(up[k]) / lo[k + 1];
  return l;
}

// (A x)(i,j) for x given as a function of (i,j).
template <class X>
double apply(const SeparableSystem& s, int i, int j, X x) {
  // The z and x diagonals add up to one matrix entry. Neighbours outside the grid are skipped, so
  // x is never called with an index out of range.
  double v = (static_cast<double>(s.bn[j]) + s.bm[i]) * x(i, j);
  if (j > 0) v += static_cast<double>(s.an[j]) * x(i, j - 1);
  if (j < s.n - 1) v += static_cast<double>(s.cn[j]) * x(i, j + 1);
  if (i > 0) v += static_cast<double>(s.am[i]) * x(i - 1, j);
  if (i < s.m - 1) v += static_cast<double>(s.cm[i]) * x(i + 1, j);
  return v;
}

}  // namespace

SeparableSystem model_system(int nx, int nz, float dx, float dz) {
  StateFixture f;
  f.grid(nx, nz, dx, dz);
  // A troposphere with N = 0.01/s over a denser lower layer: tinit grows
  // geometrically, densities fall off with height.
  Base& b = f.s.base;
  for (int k = 1; k <= nz; ++k) {
    // Level 1 lies half a cell below z = 0: with dz = 250 the heights run -125, 125, 375.
    const float z = (static_cast<float>(k) - 1.5f) * dz;
    b.tinit[k] = 300.0f * std::exp(1.0e-4f * z / 9.8f);
    b.rou[k] = 1.1f * std::exp(-z / 8500.0f);
  }
  for (int k = 2; k <= nz; ++k) b.row[k] = 0.5f * (b.rou[k] + b.rou[k - 1]);
  b.row[1] = b.row[2];
  assemble_pressure_operator(f.s);
  SeparableSystem s;
  s.m = nx - 2;
  s.n = nz - 2;
  const Blktr& o = f.s.blktr;
  // The rows are copied because f, which holds the operator, ends with this function.
  s.am.assign(o.am.data(), o.am.data() + s.m);
  s.bm.assign(o.bm.data(), o.bm.data() + s.m);
  s.cm.assign(o.cm.data(), o.cm.data() + s.m);
  s.an.assign(o.an.data(), o.an.data() + s.n);
  s.bn.assign(o.bn.data(), o.bn.data() + s.n);
  s.cn.assign(o.cn.data(), o.cn.data() + s.n);
  s.singular = true;
  return s;
}

SeparableSystem general_system(int m, int n, std::uint32_t seed, bool zero_row_sums) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> coupling(0.5f, 2.0f), extra(0.1f, 1.0f);
  SeparableSystem s;
  s.m = m;
  s.n = n;
  auto fill = [&](int count, std::vector<float>& lo, std::vector<float>& di, std::vector<float>& up) {
    lo.assign(count, 0.0f);
    di.assign(count, 0.0f);
    up.assign(count, 0.0f);
    for (int k = 0; k < count; ++k) {
      // The order of the draws decides which system a seed gives. The diagonal's extra comes from
      // the same generator, so couplings after the first row differ between the two settings of
      // zero_row_sums.
      if (k > 0) lo[k] = coupling(gen);
      if (k < count - 1) up[k] = coupling(gen);
      di[k] = -lo[k] - up[k];
      if (!zero_row_sums) di[k] -= extra(gen);
    }
  };
  fill(m, s.am, s.bm, s.cm);
  fill(n, s.an, s.bn, s.cn);
  s.singular = zero_row_sums;
  return s;
}

std::vector<double> solvability_weights(const SeparableSystem& s) {
  if (!rows_sum_to_zero(s.am, s.bm, s.cm) || !rows_sum_to_zero(s.an, s.bn, s.cn))
    throw std::logic_error("no solvability condition for a regular system");
  // Each part's left null vector cancels that part, so their product cancels the sum of both.
  const std::vector<double> lx = null_vector(s.am, s.cm), lz = null_vector(s.an, s.cn);
  std::vector<double> w(static_cast<size_t>(s.m) * s.n);
  for (int j = 0; j < s.n; ++j)
    for (int i = 0; i < s.m; ++i) w[j * s.m + i] = lx[i] * lz[j];
  return w;
}

std::vector<float> random_rhs(const SeparableSystem& s, int idimy, std::uint32_t seed, float pad) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> y(static_cast<size_t>(idimy) * s.n, pad);
  // Only the m x n part draws numbers, so a seed gives the same values there for any idimy of at
  // least m.
  for (int j = 0; j < s.n; ++j)
    for (int i = 0; i < s.m; ++i) y[j * idimy + i] = value(gen);
  return y;
}

void make_consistent(const SeparableSystem& s, int idimy, std::vector<float>& y) {
  const std::vector<double> w = solvability_weights(s);
  double wy = 0.0, ww = 0.0;
  for (int j = 0; j < s.n; ++j)
    for (int i = 0; i < s.m; ++i) {
      wy += w[j * s.m + i] * y[j * idimy + i];
      ww += w[j * s.m + i];
    }
  // A second pass, since the shift needs both sums complete. Taking wy / ww off every element
  // lowers the weighted sum by wy, to zero up to rounding.
  for (int j = 0; j < s.n; ++j)
    for (int i = 0; i < s.m; ++i) y[j * idimy + i] = static_cast<float>(y[j * idimy + i] - wy / ww);
}

void make_inconsistent(const SeparableSystem& s, int idimy, std::vector<float>& y, double fraction) {
  const std::vector<double> w = solvability_weights(s);
  double magnitude = 0.0, ww = 0.0;
  for (int j = 0; j < s.n; ++j)
    for (int i = 0; i < s.m; ++i) {
      // The magnitudes are weighted like the sum they are compared with. With weights of 1, y =
      // {1, -1} and fraction 0.1, magnitude and ww are both 2, the shift is 0.1, and the new sum
      // 0.2 is 0.1 times 2.
      magnitude += w[j * s.m + i] * std::fabs(y[j * idimy + i]);
      ww += w[j * s.m + i];
    }
  const double shift = fraction * magnitude / ww;
  for (int j = 0; j < s.n; ++j)
    for (int i = 0; i < s.m; ++i) y[j * idimy + i] = static_cast<float>(y[j * idimy + i] + shift);
}

std::vector<double> dense_solve(const SeparableSystem& s, int idimy, const std::vector<float>& y) {
  // The matrix is stored in full, so only small grids are practical: 40 x 20 already takes 640000
  // doubles.
  const int m = s.m, n = s.n, size = m * n;
  std::vector<double> a(static_cast<size_t>(size) * size, 0.0), b(size);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) {
      const int row = j * m + i;
      double* r = &a[static_cast<size_t>(row) * size];
      r[row] = static_cast<double>(s.bn[j]) + s.bm[i];
      if (j > 0) r[row - m] = s.an[j];
      if (j < n - 1) r[row + m] = s.cn[j];
      if (i > 0) r[row - 1] = s.am[i];
      if (i < m - 1) r[row + 1] = s.cm[i];
      b[row] = y[j * idimy + i];
    }
  if (s.singular) {
    const std::vector<double> w = solvability_weights(s);
    double wy = 0.0, ww = 0.0;
    for (int k = 0; k < size; ++k) {
      wy += w[k] * b[k];
      ww += w[k];
    }
    for (double& v : b) v -= wy / ww;
    // The last equation follows from the others; x(1,1) = 0 fixes the constant.
    std::fill(a.end() - size, a.end(), 0.0);
    a[static_cast<size_t>(size - 1) * size + 0] = 1.0;
    b[size - 1] = 0.0;
  }
  for (int c = 0; c < size; ++c) {
    // Partial pivoting takes the largest entry on or below the diagonal, which keeps every factor
    // f at a magnitude of at most one.
    int p = c;
    for (int r = c + 1; r < size; ++r)
      if (std::fabs(a[static_cast<size_t>(r) * size + c]) > std::fabs(a[static_cast<size_t>(p) * size + c])) p = r;
    if (p != c) {
      for (int k = 0; k < size; ++k)
        std::swap(a[static_cast<size_t>(c) * size + k], a[static_cast<size_t>(p) * size + k]);
      std::swap(b[c], b[p]);
    }
    const double pivot = a[static_cast<size_t>(c) * size + c];
    for (int r = c + 1; r < size; ++r) {
      const double f = a[static_cast<size_t>(r) * size + c] / pivot;
      if (f == 0.0) continue;
      for (int k = c; k < size; ++k) a[static_cast<size_t>(r) * size + k] -= f * a[static_cast<size_t>(c) * size + k];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> x(size);
  // Runs from the last row up, as each row needs the x values to its right.
  for (int r = size - 1; r >= 0; --r) {
    double v = b[r];
    for (int k = r + 1; k < size; ++k) v -= a[static_cast<size_t>(r) * size + k] * x[k];
    x[r] = v / a[static_cast<size_t>(r) * size + r];
  }
  return x;
}

double relative_residual(const SeparableSystem& s, int idimy, const std::vector<float>& x,
                         const std::vector<float>& y) {
  double worst = 0.0, norm_a = 0.0, norm_x = 0.0;
  for (int j = 0; j < s.n; ++j)
    for (int i = 0; i < s.m; ++i) {
      const double ax = apply(s, i, j, [&](int ii, int jj) { return static_cast<double>(x[jj * idimy + ii]); });
      worst = std::max(worst, std::fabs(ax - y[j * idimy + i]));
      double row = std::fabs(static_cast<double>(s.bn[j]) + s.bm[i]);
      if (j > 0) row += std::fabs(s.an[j]);
      if (j < s.n - 1) row += std::fabs(s.cn[j]);
      if (i > 0) row += std::fabs(s.am[i]);
      if (i < s.m - 1) row += std::fabs(s.cm[i]);
      norm_a = std::max(norm_a, row);
      norm_x = std::max(norm_x, std::fabs(static_cast<double>(x[j * idimy + i])));
    }
  // Dividing by both norms makes the result independent of the scale of A and x; x must have a
  // nonzero element.
  return worst / (norm_a * norm_x);
}

double relative_difference(const SeparableSystem& s, int idimy, const std::vector<float>& x,
                           const std::vector<double>& ref) {
  double worst = 0.0, scale = 0.0;
  for (int j = 0; j < s.n; ++j)
    for (int i = 0; i < s.m; ++i) {
      worst = std::max(worst, std::fabs(static_cast<double>(x[j * idimy + i]) - ref[j * s.m + i]));
      scale = std::max(scale, std::fabs(ref[j * s.m + i]));
    }
  return worst / scale;
}

double normalised_difference(const SeparableSystem& s, int idimy, const std::vector<float>& x,
                             const std::vector<double>& ref) {
  double worst = 0.0, scale = 0.0;
  for (int j = 0; j < s.n; ++j)
    for (int i = 0; i < s.m; ++i) {
      // A singular system fixes x only up to a constant, so both fields are taken relative to
      // their first element. x = {5, 7} against ref = {0, 2} gives 0 here, but 2.5 in
      // relative_difference.
      const double r = ref[j * s.m + i] - ref[0];
      const double v = static_cast<double>(x[j * idimy + i]) - x[0];
      worst = std::max(worst, std::fabs(v - r));
      scale = std::max(scale, std::fabs(r));
    }
  return worst / scale;
}

}  // namespace kosa::test
