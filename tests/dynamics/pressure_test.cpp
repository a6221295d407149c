// The pressure decomposition: a warm bubble at rest, the normalisation, the
// boundary values of the accelerations, a solver failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dynamics/dynamics.h"
#include "forcing/cases.h"
#include "io/stop.h"
#include "solver/pressure_operator.h"
#include "support/state_fixture.h"

namespace kosa::test {
namespace {

// A warm thermal in a fluid at rest on a grid symmetric about the bubble's
// column, with the solver initialised as at start-up.
struct DecompositionFixture : ::testing::Test {
  StateFixture f{[](ModelState& s) { s.thermal_case.ithermal = 1; }};
  ModelState& s = f.s;

  void start(int nx, int nz) {
    f.grid(nx, nz);
    f.base_state();
    thermal(s);
    initialise_pressure_solver(s);
    f.take_output();
  }

  float largest(const Field2D& p) const {
    float m = 0.0f;
    for (int k = 1; k <= s.dsize.nz; ++k)
      for (int i = 1; i <= s.dsize.nx; ++i) m = std::max(m, std::fabs(p(i, k)));
    return m;
  }
};

TEST_F(DecompositionFixture, WarmBubbleAtRestHasOnlyBuoyancyPressure) {
  start(41, 34);
  pressure(s);
  const int nx = s.dsize.nx, nz = s.dsize.nz, ic = (nx + 1) / 2;
  const Blktr& b = s.blktr;
  const float pbyc_max = largest(b.pbyc);
  ASSERT_GT(pbyc_max, 0.0f);
  EXPECT_EQ(largest(b.advu), 0.0f);
  EXPECT_EQ(largest(b.advw), 0.0f);
  EXPECT_EQ(largest(b.pdyn), 0.0f);
  EXPECT_EQ(largest(s.accel.dwdtd), 0.0f);
  EXPECT_GT(largest(s.accel.dwdtb), 0.0f);
  for (int k = 1; k <= nz; ++k)
    for (int i = 1; i <= nx; ++i) {
      EXPECT_NEAR(b.ptot(i, k), b.pbyc(i, k), 1e-6f * pbyc_max) << i << "," << k;
      EXPECT_EQ(s.accel.dwdtt(i, k), s.accel.dwdtb(i, k)) << i << "," << k;
      // Mirror image about the bubble's column ic.
      const int mirror = 2 * ic - i;
      if (mirror >= 1 && mirror <= nx) {
        EXPECT_NEAR(b.pbyc(i, k), b.pbyc(mirror, k), 1e-5f * pbyc_max) << i << "," << k;
      }
    }
}

TEST_F(DecompositionFixture, PressuresVanishAtTheFirstInteriorPointAndAddUpInAFlow) {
  start(41, 34);
  // A wind with shear and a circulation around the bubble.
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  for (int k = 1; k <= nz; ++k)
    for (int i = 1; i <= nx; ++i) {
      const float x = static_cast<float>(i) / nx, z = static_cast<float>(k) / nz;
      s.uwind.u_now(i, k) = 5.0f + 3.0f * z + std::sin(6.0f * x) * std::cos(4.0f * z);
      s.uwind.u_past(i, k) = s.uwind.u_now(i, k) - 0.1f;
      s.wwind.w_now(i, k) = 0.5f * std::cos(5.0f * x) * std::sin(3.0f * z);
    }
  pressure(s);
  const Blktr& b = s.blktr;
  EXPECT_EQ(b.pbyc(2, 2), 0.0f);
  EXPECT_EQ(b.pdyn(2, 2), 0.0f);
  EXPECT_EQ(b.ptot(2, 2), 0.0f);
  ASSERT_GT(largest(b.pdyn), 0.0f);
  // The equation is linear: the total solve gives the sum of the parts.
  const float scale = std::max(largest(b.pbyc), largest(b.pdyn));
  for (int k = 2; k <= nz - 1; ++k)
    for (int i = 2; i <= nx - 1; ++i) EXPECT_NEAR(b.ptot(i, k), b.pbyc(i, k) + b.pdyn(i, k), 1e-4f * scale);
}

TEST_F(DecompositionFixture, AccelerationsVanishOnTheBoundaryFacesAndCopyTheLastColumn) {
  start(41, 34);
  for (int k = 1; k <= s.dsize.nz; ++k)
    for (int i = 1; i <= s.dsize.nx; ++i) s.uwind.u_now(i, k) = s.uwind.u_past(i, k) = 2.0f + 0.01f * i * k;
  pressure(s);
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const Accel& a = s.accel;
  for (const Field2D* f : {&a.dudtd, &a.dudtb, &a.dudtt})
    for (int k = 2; k <= nz - 1; ++k) {
      EXPECT_EQ((*f)(2, k), 0.0f);
      EXPECT_EQ((*f)(nx, k), (*f)(nx - 1, k));
    }
  for (const Field2D* f : {&a.dwdtd, &a.dwdtb, &a.dwdtt})
    for (int i = 2; i <= nx - 1; ++i) {
      EXPECT_EQ((*f)(i, 2), 0.0f);
      EXPECT_EQ((*f)(i, nz), 0.0f);
    }
  ASSERT_GT(largest(a.dudtd), 0.0f);
}

TEST_F(DecompositionFixture, SolverErrorPrintsTheLabelAndStops) {
  start(6, 34);  // m = 4: the solver refuses with code 1
  try {
    pressure(s);
    FAIL() << "pressure did not stop";
  } catch (const Stop& stop) {
    EXPECT_EQ(stop.text, "blktri");
  }
  EXPECT_EQ(f.take_output(), "  pbyc ier  1\r\n");
}

}  // namespace
}  // namespace kosa::test
