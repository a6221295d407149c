// The base state: layered wind and stability, Exner function, densities, the printed tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "io/text_format.h"
#include "state/sounding.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

// Height of scalar level k: level 2 lies half a spacing above the ground and level 1 half a
// spacing below it. With dz = 250, level 1 is at -125 m and level 5 at 875 m.
float zu(int k, float dz) { return (static_cast<float>(k) - 1.5f) * dz; }

// dz = 250 puts scalar levels at 125, 375, 625, 875, 1125, 1375, ... m, so
// these layer tops fall exactly on levels 5 and 7.
struct LayeredSounding : ::testing::Test {
  test::StateFixture f;
  // Bound to the state inside f, so f has to be declared first.
  ModelState& s = f.s;
  static constexpr int nz = 12;
  void SetUp() override {
    f.grid(5, nz);
    s.base.sdepth1 = 875.0f;  // level 5
    // A thickness, unlike tropo below, which is a height: the second shear layer ends at 875 + 500
    // = 1375 m, on level 7.
    s.base.sdepth2 = 500.0f;
    s.base.usurf = 2.0f;
    s.base.shear1 = 0.01f;
    s.base.shear2 = 0.002f;
    s.base.shear3 = 0.005f;
    s.base.pbld = 875.0f;    // level 5
    s.base.tropo = 1375.0f;  // level 7
    s.base.bvpbl2 = 1.0e-4f;
    s.base.bvtropo2 = 4.0e-4f;
    s.base.bvstrat2 = 9.0e-4f;
  }
};

TEST_F(LayeredSounding, LevelOnTheFirstShearLayerTopBelongsToTheFirstLayer) {
  f.base_state();
  const Base& b = s.base;
  const float dz = s.grids.dz;
  EXPECT_EQ(b.uinit[1], 2.0f);
  EXPECT_EQ(b.uinit[2], 2.0f);
  for (int k = 3; k <= 5; ++k) EXPECT_EQ(b.uinit[k], b.usurf + b.shear1 * (zu(k, dz) - dz / 2.0f)) << k;
  EXPECT_EQ(b.uinit[6], b.usurf + b.shear1 * b.sdepth1 + b.shear2 * (zu(6, dz) - b.sdepth1));
  // Starts at 8 because level 7 lies on the next boundary, where rounding may differ between the
  // two formulas; the next test checks it with a tolerance.
  for (int k = 8; k <= nz - 1; ++k) {
    const float z = zu(k, dz);
    EXPECT_EQ(b.uinit[k],
              b.usurf + b.shear1 * b.sdepth1 + b.shear2 * b.sdepth2 + b.shear3 * (z - b.sdepth1 - b.sdepth2))
        << k;
  }
  // The top level copies the one below instead of carrying the shear on.
  EXPECT_EQ(b.uinit[nz], b.uinit[nz - 1]);
}

TEST_F(LayeredSounding, ThirdShearLayerJoinsTheSecondWithoutAJump) {
  f.base_state();
  // Level 7 sits exactly on sdepth1 + sdepth2: both layer formulas agree there.
  EXPECT_FLOAT_EQ(s.base.uinit[7], 2.0f + 8.75f + 1.0f);
  EXPECT_FLOAT_EQ(s.base.uinit[8] - s.base.uinit[7], 0.005f * 250.0f);
}

// The opposite rule to the wind: a level exactly on pbld or tropo already uses the upper layer's
// value, hence k < 5 and k < 7 rather than <=.
TEST_F(LayeredSounding, LevelsAtPbldAndTropoTakeTheStabilityOfTheLayerAbove) {
  f.base_state();
  const Base& b = s.base;
  const float dz = s.grids.dz;
  EXPECT_EQ(b.tinit[1], 300.0f);
  EXPECT_EQ(b.tinit[2], 300.0f);
  for (int k = 3; k <= nz - 1; ++k) {
    const float n2 = k < 5 ? b.bvpbl2 : (k < 7 ? b.bvtropo2 : b.bvstrat2);
    // Each level builds on the one below, using the stability chosen for the upper of the two. The
    // comparison is exact, so a regrouping of this arithmetic in the sounding can fail here
    // through rounding alone.
    EXPECT_EQ(b.tinit[k], std::exp(std::log(b.tinit[k - 1]) + dz * n2 / s.constants.g)) << "level " << k;
  }
  EXPECT_EQ(b.tinit[nz], b.tinit[nz - 1]);
}

TEST(Sounding, UniformStabilityGrowsThetaGeometrically) {
  test::StateFixture f;
  f.grid(5, 40);
  // Equal values in all three layers take the layer boundaries out of play, leaving one growth
  // ratio for the whole column.
  f.s.base.bvstrat2 = f.s.base.bvtropo2 = f.s.base.bvpbl2;
  f.base_state();
  const float ratio = std::exp(250.0f * 1.0e-4f / 9.8f);
  // The tolerance leaves room for the log and exp round trip: floats near log(300), about 5.7, are
  // some 5e-7 apart, and that spacing becomes a relative error in theta.
  for (int k = 3; k <= 39; ++k) EXPECT_NEAR(f.s.base.tinit[k] / f.s.base.tinit[k - 1], ratio, 3e-6f) << k;
}

TEST(Sounding, ExnerFunctionIsHydrostaticAndDensitiesFollowIt) {
  test::StateFixture f;
  f.base_state();  // the default 101 x 84 grid and environment
  const ModelState& s = f.s;
  const Base& b = s.base;
  const Constants& c = s.constants;
  const int nz = s.dsize.nz;
  const float dz = s.grids.dz;
  const float pi_surface = std::pow(96500.0f / 100000.0f, c.xk);
  // Only half a spacing separates the surface from level 2, hence the 2 in the divisor.
  EXPECT_EQ(b.pib[2], pi_surface - c.g * dz / (2.0f * c.cp * b.tinit[2]));
  for (int k = 3; k <= nz - 1; ++k) {
    // A full step using the mean theta of both levels; the 2 from that mean has moved to the
    // numerator.
    EXPECT_EQ(b.pib[k], b.pib[k - 1] - 2.0f * c.g * dz / (c.cp * (b.tinit[k] + b.tinit[k - 1]))) << k;
    EXPECT_EQ(b.rou[k], c.p0 * std::pow(b.pib[k], c.cvrd) / (c.rd * b.tinit[k])) << k;
  }
  // The end levels of pib stay zero, while the densities there are copied from or computed beside
  // their neighbours.
  EXPECT_EQ(b.pib[1], 0.0f);
  EXPECT_EQ(b.pib[nz], 0.0f);
  EXPECT_EQ(b.rou[1], b.rou[2]);
  EXPECT_EQ(b.rou[nz], b.rou[nz - 1]);
  EXPECT_EQ(b.row[1], c.p0 * std::pow(pi_surface, c.cvrd) / (c.rd * 300.0f));
  EXPECT_EQ(b.row[2], b.row[1]);
  // Level k of row lies midway between scalar levels k - 1 and k, so it takes their mean; row[2]
  // is at the ground and uses the surface value instead.
  for (int k = 3; k <= nz; ++k) EXPECT_EQ(b.row[k], 0.5f * (b.rou[k] + b.rou[k - 1])) << k;
  // Sanity of the physics: about 1.1 kg/m3 near a 965 mb surface, thinning upward.
  EXPECT_NEAR(b.rou[2], 1.1f, 0.05f);
  EXPECT_LT(b.rou[nz - 1], 0.3f * b.rou[2]);
}

TEST(Sounding, StartsEveryFieldAtRestRelativeToTheBaseWind) {
  test::StateFixture f;
  f.grid(7, 6);
  ModelState& s = f.s;
  s.base.usurf = 3.0f;
  s.base.shear1 = 0.004f;
  for (Field2D* fld : {&s.wwind.w_now, &s.wwind.w_past, &s.ptemp.th_now, &s.ptemp.th_past, &s.piprt.pi_now,
                       &s.piprt.pi_past, &s.strfcn_case.str, &s.uwind.u_now}) {
    // Filled with 9 beforehand so that a field the base state failed to reset would show up, edge
    // points included.
    for (int k = 1; k <= 6; ++k)
      for (int i = 1; i <= 7; ++i) (*fld)(i, k) = 9.0f;
  }
  f.base_state();
  for (int k = 1; k <= 6; ++k) {
    for (int i = 1; i <= 7; ++i) {
      // u holds the full wind, not a departure from the base state, so at rest it equals uinit in
      // every column.
      EXPECT_EQ(s.uwind.u_now(i, k), s.base.uinit[k]);
      EXPECT_EQ(s.uwind.u_past(i, k), s.base.uinit[k]);
      EXPECT_EQ(s.wwind.w_now(i, k), 0.0f);
      EXPECT_EQ(s.wwind.w_past(i, k), 0.0f);
      EXPECT_EQ(s.ptemp.th_now(i, k), 0.0f);
      EXPECT_EQ(s.ptemp.th_past(i, k), 0.0f);
      EXPECT_EQ(s.piprt.pi_now(i, k), 0.0f);
      EXPECT_EQ(s.piprt.pi_past(i, k), 0.0f);
      EXPECT_EQ(s.strfcn_case.str(i, k), 0.0f);
    }
  }
  EXPECT_EQ(s.base.uinit[2], 3.0f);
}

TEST(Sounding, DefaultWindIsCalmAtEveryLevel) {
  test::StateFixture f;
  f.base_state();
  for (int k = 1; k <= 84; ++k) EXPECT_EQ(f.s.base.uinit[k], 0.0f) << k;
}

TEST(Sounding, PrintsItsTablesInOrder) {
  test::StateFixture f;
  f.grid(4, 5);
  f.s.base.usurf = 1.5f;
  sounding(f.s);
  const Base& b = f.s.base;
  const float dz = 250.0f;
  std::string want;
  auto line = [&want](const std::string& l) { want += l + "\r\n"; };
  // The four tables cover different levels: with nz = 5 they have 2, 3, 4 and 5 lines, and the
  // last starts below the ground at -125.
  for (int k = 3; k <= 4; ++k) line(io::free_form(" zu ", zu(k, dz), " u ", b.uinit[k]));
  for (int k = 2; k <= 4; ++k) line(io::free_form(" k ", k, " tinit ", b.tinit[k], " uinit ", b.uinit[k]));
  for (int k = 2; k <= 5; ++k) {
    line(io::free_form(" k", k, " zw", static_cast<float>(k - 2) * dz, " zu ", zu(k, dz), " rou ", b.rou[k], " row ",
                       b.row[k], " pib ", b.pib[k]));
  }
  for (int k = 1; k <= 5; ++k) line(io::free_form(zu(k, dz)));
  EXPECT_EQ(f.take_output(), want);
  // The top line of the density table shows the unset pib(nz).
  EXPECT_EQ(b.pib[5], 0.0f);
}

}  // namespace
}  // namespace kosa
