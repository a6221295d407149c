// The row solves and the symmetric eigenproblem behind the solver's methods.
#include "solver/tridiagonal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "solver/symmetric_tridiagonal_eigen.h"

namespace kosa::solver {
namespace {

TEST(Tridiagonal, PivotingSolvesAMatrixThatNeedsRowInterchanges) {
  // Zero diagonal: elimination without interchanges would divide by zero.
  const int m = 6;
  // Row i reads lower[i], diag[i], upper[i], and the two outer couplings are zero. Row 2, for
  // example, gives 2 * -2 + 1 * 0.5 + 1 * 3 = -0.5 as its right-hand side.
  const std::vector<float> lower = {0, 1, 2, -1, 1, 3}, diag = {0, 0, 1, 0, 0, 2}, upper = {1, -2, 1, 1, 2, 0};
  const std::vector<float> x_true = {1, -2, 0.5f, 3, -1, 2};
  std::vector<float> x(m);
  for (int i = 0; i < m; ++i)
    x[i] =
        diag[i] * x_true[i] + (i > 0 ? lower[i] * x_true[i - 1] : 0.0f) + (i < m - 1 ? upper[i] * x_true[i + 1] : 0.0f);
  std::vector<float> u0(m), u1(m), u2(m);
  solve_tridiagonal_pivoting(m, lower.data(), diag.data(), 0.0f, upper.data(), x.data(), u0.data(), u1.data(),
                             u2.data());
  for (int i = 0; i < m; ++i) EXPECT_NEAR(x[i], x_true[i], 1e-5f) << i;
}

TEST(Tridiagonal, ZeroRowSumSolveSatisfiesEveryEquationOfAConsistentSystem) {
  const int m = 9;
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> c(0.5f, 2.0f);
  std::vector<float> lower(m, 0.0f), upper(m, 0.0f), x_true(m), rhs(m);
  for (int i = 0; i < m; ++i) {
    if (i > 0) lower[i] = c(gen);
    if (i < m - 1) upper[i] = c(gen);
    x_true[i] = c(gen);
  }
  for (int i = 0; i < m; ++i) {
    // The diagonal is never passed to the solve, which gets only the couplings; here it is formed
    // as minus their sum, in double, so that rhs is rounded just once at the end.
    double v = -(static_cast<double>(lower[i]) + upper[i]) * x_true[i];
    if (i > 0) v += lower[i] * x_true[i - 1];
    if (i < m - 1) v += upper[i] * x_true[i + 1];
    rhs[i] = static_cast<float>(v) + 0.01f;  // a little inconsistent
  }
  std::vector<float> x = rhs;
  solve_zero_row_sum_tridiagonal(m, lower.data(), upper.data(), x.data());
  // Adding a constant to x changes no equation, so only differences from the first element can be
  // compared. They must hold within 2e-3 despite the 0.01 added to every equation.
  for (int i = 0; i < m; ++i) EXPECT_NEAR(x[i] - x[0], x_true[i] - x_true[0], 2e-3f) << i;
}

// The prepared solve for many right-hand sides gives the one-off solve's bits:
// rows one apart and strided, couplings whose weights stay near one, and
// weights that grow by about 100 per row, so that the running sums are
// rescaled several times (every 75 rows or so).
TEST(Tridiagonal, PreparedZeroRowSumSolveHasTheBitsOfTheOneOffSolve) {
  struct {
    int m, stride;
    float growth;  // upper / lower, about
  } const cases[] = {{3, 1, 1.0f}, {9, 1, 1.0f}, {82, 112, 1.0f}, {120, 3, 1.0f}, {300, 1, 100.0f}, {250, 7, 100.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE("m=" + std::to_string(c.m) + " stride=" + std::to_string(c.stride));
    std::mt19937 gen(c.m + c.stride);
    std::uniform_real_distribution<float> coupling(0.5f, 2.0f), value(-1.0f, 1.0f);
    std::vector<float> lower(c.m, 0.0f), upper(c.m, 0.0f);
    for (int i = 0; i < c.m; ++i) {
      if (i > 0) lower[i] = coupling(gen);
      // With growth 100 the ratio upper[i] / lower[i+1] lies between 25 and 400. Over 300 rows a
      // product of such ratios reaches about 1e598, beyond even the range of double, so these
      // cases cannot pass without rescaling.
      if (i < c.m - 1) upper[i] = c.growth * coupling(gen);
    }
    std::vector<float> x(static_cast<size_t>(c.m) * c.stride);
    // The gaps between strided elements are filled as well, and the comparison covers them, so a
    // write there by only one of the solves would show.
    for (float& v : x) v = value(gen);
    std::vector<float> once = x;
    solve_zero_row_sum_tridiagonal(c.m, lower.data(), upper.data(), once.data(), c.stride);
    ZeroRowSumTridiagonal prepared;
    prepared.prepare(c.m, lower.data(), upper.data());
    // The second round shows that a solve leaves the prepared data fit for reuse.
    for (int repeat = 0; repeat < 2; ++repeat) {
      std::vector<float> y = x;
      prepared.solve(y.data(), c.stride);
      EXPECT_EQ(std::memcmp(y.data(), once.data(), y.size() * sizeof(float)), 0);
    }
    // Equal bits alone would also accept the same NaN or infinity from both solves.
    for (int i = 0; i < c.m; ++i) ASSERT_TRUE(std::isfinite(once[i * c.stride])) << i;
  }
}

TEST(SymmetricTridiagonalEigen, DecomposesIntoOrthonormalEigenvectors) {
  const int n = 40;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> v(-2.0, 2.0);
  std::vector<double> diag(n), off(n, 0.0), d, e, z(n * n);
  for (int j = 0; j < n; ++j) {
    diag[j] = v(gen);
    if (j > 0) off[j] = v(gen);
  }
  // The solver gets copies because d comes back holding the eigenvalues, while diag and off are
  // still needed to check the result.
  d = diag;
  e = off;
  ASSERT_TRUE(symmetric_tridiagonal_eigen(n, d.data(), e.data(), z.data()));
  for (int q = 0; q < n; ++q) {
    for (int j = 0; j < n; ++j) {
      // Eigenvector q is column q of z. Row j of the matrix times that column must equal d[q]
      // times its element j; off[j] couples rows j-1 and j, so the upper neighbour's coupling is
      // off[j + 1].
      double sz = diag[j] * z[j * n + q];
      if (j > 0) sz += off[j] * z[(j - 1) * n + q];
      if (j < n - 1) sz += off[j + 1] * z[(j + 1) * n + q];
      EXPECT_NEAR(sz, d[q] * z[j * n + q], 1e-12);
    }
    for (int r = 0; r < n; ++r) {
      double dot = 0.0;
      for (int j = 0; j < n; ++j) dot += z[j * n + q] * z[j * n + r];
      EXPECT_NEAR(dot, q == r ? 1.0 : 0.0, 1e-12);
    }
  }
}

}  // namespace
}  // namespace kosa::solver
