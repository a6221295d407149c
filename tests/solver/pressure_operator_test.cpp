// The assembled pressure operator: zero-gradient rows, the weights of the z
// fluxes, and the solver's initialisation on the default grid.
#include "solver/pressure_operator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "solver/blktri.h"
#include "support/state_fixture.h"

namespace kosa::test {
namespace {

// A grid with a stratified base state filled in by hand (densities and
// potential temperature of a stable troposphere).
struct OperatorFixture : ::testing::Test {
  StateFixture f;
  // `before` runs on the grid's new arrays, before the operator is assembled.
  void build(int nx, int nz, const std::function<void()>& before = {}) {
    f.grid(nx, nz, 1000.0f, 250.0f);
    if (before) before();
    Base& b = f.s.base;
    for (int k = 1; k <= nz; ++k) {
      const float z = (static_cast<float>(k) - 1.5f) * 250.0f;
      b.tinit[k] = 300.0f * std::exp(1.0e-4f * z / 9.8f);
      b.rou[k] = 1.1f * std::exp(-z / 8500.0f);
    }
    for (int k = 2; k <= nz; ++k) b.row[k] = 0.5f * (b.rou[k] + b.rou[k - 1]);
    assemble_pressure_operator(f.s);
  }
};

TEST_F(OperatorFixture, XRowsAreTheUniformSecondDifferenceWithZeroGradientEnds) {
  build(9, 6);
  const Blktr& b = f.s.blktr;
  const float a = 1.0f / (1000.0f * 1000.0f);
  EXPECT_EQ(b.am[1], 0.0f);
  EXPECT_EQ(b.cm[7], 0.0f);
  EXPECT_EQ(b.bm[1], -a);
  EXPECT_EQ(b.bm[7], -a);
  for (int i = 2; i <= 6; ++i) {
    EXPECT_EQ(b.am[i], a);
    EXPECT_EQ(b.cm[i], a);
    EXPECT_EQ(b.bm[i], -2.0f * a);
  }
}

TEST_F(OperatorFixture, ZFluxesAreWeightedWithDensityAndMeanThetaOfTheirLevel) {
  const int nz = 12, n = nz - 2;
  build(9, nz);
  const Blktr& b = f.s.blktr;
  const Base& base = f.s.base;
  EXPECT_EQ(b.an[1], 0.0f);
  EXPECT_EQ(b.cn[n], 0.0f);
  for (int j = 1; j <= n; ++j) {
    EXPECT_EQ(b.bn[j], -(b.an[j] + b.cn[j])) << "row " << j << " sums to zero";
    if (j == n) continue;
    // The flux through w level k+1 seen from both sides: rou tinit times the
    // coupling is the same number, row(k+1) (tinit(k) + tinit(k+1)) / (2 dz^2).
    const int k = j + 1;
    const double flux =
        0.5 * base.row[k + 1] * (static_cast<double>(base.tinit[k]) + base.tinit[k + 1]) / (250.0 * 250.0);
    EXPECT_NEAR(b.cn[j] * static_cast<double>(base.rou[k]) * base.tinit[k], flux, 1e-6 * flux);
    EXPECT_NEAR(b.an[j + 1] * static_cast<double>(base.rou[k + 1]) * base.tinit[k + 1], flux, 1e-6 * flux);
  }
}

TEST_F(OperatorFixture, GridsWithoutInteriorColumnsWriteNothingOutsideTheirRows) {
  // m = nx - 2 is 0 on the narrowest grid the configuration allows: the
  // end-row rules name element 0.
  const int nx = 2;
  Blktr& b = f.s.blktr;
  build(nx, 6, [&b] {
    for (Row* r : {&b.am, &b.bm, &b.cm}) r->values()[0] = 7.0f;
  });
  for (Row* r : {&b.am, &b.bm, &b.cm}) EXPECT_EQ(r->values()[0], 7.0f) << "nx " << nx;
}

TEST_F(OperatorFixture, DefaultGridInitialisesTheSolverWithWorkspaceLength1886) {
  build(101, 84);
  Blktr& b = f.s.blktr;
  int ierror = -1;
  (*b.blktri)(0, 1, 82, b.an.data(), b.bn.data(), b.cn.data(), 1, 99, b.am.data(), b.bm.data(), b.cm.data(),
              b.yinit.stride(), b.yinit.data(), ierror, b.wa.data());
  EXPECT_EQ(ierror, 0);
  EXPECT_EQ(b.wa[0], 1886.0f);
}

}  // namespace
}  // namespace kosa::test
