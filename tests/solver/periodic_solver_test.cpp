// The solver on a periodic x direction: the model's operator assembled for
// periodic sides, its residual at single precision, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "solver/blktri.h"
#include "solver/pressure_operator.h"
#include "support/state_fixture.h"

namespace kosa::test {
namespace {

struct PeriodicSystem {
  int m, n;
  std::vector<float> am, bm, cm, an, bn, cn;
};

// The model's operator of a stratified state with periodic sides, as the
// program assembles it.
PeriodicSystem periodic_system(int nx, int nz) {
  StateFixture f([](ModelState& s) { s.schemes.lateral = static_cast<int>(LateralBoundary::periodic); });
  f.grid(nx, nz, 1000.0f, 250.0f);
  f.base_state();
  assemble_pressure_operator(f.s);
  const Blktr& o = f.s.blktr;
  const int m = nx - 2, n = nz - 2;
  return {m,
          n,
          {o.am.data(), o.am.data() + m},
          {o.bm.data(), o.bm.data() + m},
          {o.cm.data(), o.cm.data() + m},
          {o.an.data(), o.an.data() + n},
          {o.bn.data(), o.bn.data() + n},
          {o.cn.data(), o.cn.data() + n}};
}

int call(Blktri& solver, const PeriodicSystem& p, int iflg, int mp, std::vector<float>& y, int idimy) {
  std::vector<float> w(8000, 0.0f);
  int ierror = -1;
  solver(iflg, 1, p.n, p.an.data(), p.bn.data(), p.cn.data(), mp, p.m, p.am.data(), p.bm.data(), p.cm.data(), idimy,
         y.data(), ierror, w.data());
  return ierror;
}

// A random right-hand side made consistent: its mean weighted with the z
// part's left null vector (lz(j+1) = lz(j) cn(j)/an(j+1); constant in x) removed.
std::vector<float> consistent_rhs(const PeriodicSystem& p, int idimy, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> y(static_cast<size_t>(idimy) * p.n, 0.0f);
  std::vector<double> lz(p.n, 1.0);
  for (int j = 0; j + 1 < p.n; ++j) lz[j + 1] = lz[j] * (static_cast<double>(p.cn[j]) / p.an[j + 1]);
  double sum = 0.0, weight = 0.0;
  for (int j = 0; j < p.n; ++j)
    for (int i = 0; i < p.m; ++i) {
      y[j * idimy + i] = uniform(gen);
      sum += lz[j] * y[j * idimy + i];
      weight += lz[j];
    }
  for (int j = 0; j < p.n; ++j)
    for (int i = 0; i < p.m; ++i) y[j * idimy + i] = static_cast<float>(y[j * idimy + i] - sum / weight);
  return y;
}

// max |A x - y| / (max row sum of |A| max |x|), in double, x periodic.
double periodic_residual(const PeriodicSystem& p, int idimy, const std::vector<float>& x, const std::vector<float>& y) {
  double worst = 0.0, largest = 0.0, scale = 0.0;
  for (int j = 0; j < p.n; ++j)
    for (int i = 0; i < p.m; ++i) {
      const auto at = [&](int ii, int jj) { return static_cast<double>(x[jj * idimy + (ii + p.m) % p.m]); };
      double ax = (static_cast<double>(p.bn[j]) + p.bm[i]) * at(i, j) + p.am[i] * at(i - 1, j) + p.cm[i] * at(i + 1, j);
      if (j > 0) ax += p.an[j] * at(i, j - 1);
      if (j < p.n - 1) ax += p.cn[j] * at(i, j + 1);
      worst = std::max(worst, std::fabs(ax - y[j * idimy + i]));
      largest = std::max(largest, std::fabs(at(i, j)));
      scale = std::max<double>(scale, std::fabs(p.an[j]) + std::fabs(p.cn[j]) + std::fabs(p.bn[j] + p.bm[i]) +
                                          std::fabs(p.am[i]) + std::fabs(p.cm[i]));
    }
  return worst / (scale * largest);
}

TEST(PeriodicSolver, OperatorCouplesTheFirstAndLastColumnAcrossThePeriod) {
  const PeriodicSystem p = periodic_system(12, 8);
  const float a = 1.0f / (1000.0f * 1000.0f);
  for (int i = 0; i < p.m; ++i) {
    EXPECT_EQ(p.am[i], a) << i;
    EXPECT_EQ(p.cm[i], a) << i;
    EXPECT_EQ(p.bm[i], -2.0f * a) << i;
  }
}

TEST(PeriodicSolver, ModelOperatorResidualIsAtSinglePrecision) {
  // Even and odd periods, a prime one, and the default grid's.
  const std::pair<int, int> sizes[] = {{12, 8}, {13, 20}, {99, 84}, {203, 60}, {503, 122}};
  for (auto [nx, nz] : sizes) {
    SCOPED_TRACE("nx=" + std::to_string(nx) + " nz=" + std::to_string(nz));
    const PeriodicSystem p = periodic_system(nx, nz);
    const int idimy = nx + 3;
    const std::vector<float> y = consistent_rhs(p, idimy, static_cast<unsigned>(nx * nz));
    std::vector<float> x = y;
    Blktri solver;
    std::vector<float> unused(x.size(), 0.0f);
    ASSERT_EQ(call(solver, p, 0, 0, unused, idimy), 0);
    ASSERT_EQ(call(solver, p, 1, 0, x, idimy), 0);
    EXPECT_LT(periodic_residual(p, idimy, x, y), 2e-6);
    // Every solve gives the same bits.
    std::vector<float> again = y;
    ASSERT_EQ(call(solver, p, 1, 0, again, idimy), 0);
    EXPECT_EQ(again, x);
  }
}

TEST(PeriodicSolver, RefusesXCoefficientsOfNoUniformPeriodicGridAndAMixedProtocol) {
  PeriodicSystem p = periodic_system(12, 8);
  std::vector<float> y(20 * 6, 0.0f);
  {
    Blktri solver;
    ASSERT_EQ(call(solver, p, 0, 0, y, 20), 0);
    EXPECT_EQ(call(solver, p, 1, 1, y, 20), 6) << "an open solve after a periodic initialisation";
  }
  p.bm[3] *= 1.5f;
  Blktri solver;
  EXPECT_EQ(call(solver, p, 0, 0, y, 20), 6);
}

}  // namespace
}  // namespace kosa::test
