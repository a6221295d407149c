// The atmospheric heat-source shape: modes, ellipse, removed cooling, printed lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "forcing/cases.h"
#include "io/text_format.h"
#include "support/state_fixture.h"
#include "support/storage_points.h"

namespace kosa {
namespace {

struct Heatsrc : ::testing::Test {
  test::StateFixture f;
  ModelState& s = f.s;
  float pival = s.constants.pival;
  // The defaults as the configuration leaves them for ihsrc = 1, on a grid
  // whose level 9 is exactly at the centre height (7.5 * 400 m = 3000 m).
  void SetUp() override {
    f.grid(101, 40, 1000.0f, 400.0f);
    HeatsrcCase& h = s.heatsrc_case;
    h.ihsrc = 1;
    h.h_ampl = 0.075f;
    h.h_radius_x = 3000.0f;
    h.h_radius_z = 3000.0f;
    h.h_center_z = 3000.0f;
    h.h_freq = 0.005f;
  }
  Field2D& run(float h_modes, float sentinel = 0.0f) {
    Field2D& h = s.heatsrc_case.hsrc;
    std::fill(h.values().begin(), h.values().end(), sentinel);
    s.heatsrc_case.h_modes = h_modes;
    heatsrc(s);
    return h;
  }
  bool inside(int i, int k) const {
    const HeatsrcCase& h = s.heatsrc_case;
    const float xr = s.grids.dx * static_cast<float>(i - 51) / h.h_radius_x;
    const float zr = ((static_cast<float>(k) - 1.5f) * s.grids.dz - h.h_center_z) / h.h_radius_z;
    return std::sqrt(xr * xr + zr * zr) <= 1.0f;
  }
};

TEST_F(Heatsrc, CentreOfTheEllipseHeatsAtTheAmplitude) {
  for (float modes : {1.0f, 2.0f}) {
    const Field2D& h = run(modes);
    // r = 0 and a = pi/2: sin(a) = 1, and the second mode sin(-pi) is zero up to rounding.
    EXPECT_NEAR(h(51, 9), 0.075f, 1e-8f) << modes;
    EXPECT_EQ(h(51, 9),
              (std::sin(3000.0f * (0.5f * pival / 3000.0f)) +
               0.5f * (modes == 2.0f ? 1.0f : 0.0f) * std::sin(-2.0f * (3000.0f * (0.5f * pival / 3000.0f)))) *
                  (0.5f * 0.075f) * 2.0f);
  }
}

TEST_F(Heatsrc, ModesOtherThanExactlyTwoGiveTheFirstModeOnly) {
  const StandaloneField first(run(1.0f));
  for (float modes : {0.0f, 1.5f, 1.9999999f, 2.0000002f, 3.0f, -2.0f}) {
    const Field2D& h = run(modes);
    for (int k = 2; k <= 39; ++k)
      for (int i = 2; i <= 100; ++i) ASSERT_EQ(h(i, k), first(i, k)) << modes << " at " << i << "," << k;
  }
  // Exactly 2.0 subtracts half the second mode: less heating low down, more aloft.
  const Field2D& two = run(2.0f);
  EXPECT_LT(two(51, 5), first(51, 5));
  EXPECT_GT(two(51, 13), first(51, 13));
}

TEST_F(Heatsrc, OnlyPointsInsideTheEllipseAreWritten) {
  const Field2D& h = run(2.0f, 7.0f);
  int written = 0;
  for (std::size_t j = 0; j < h.values().size(); ++j) {
    const auto [i, k, on_grid] = test::storage_point(h, j, 101, 40);
    const bool interior = on_grid && i >= 2 && i <= 100 && k >= 2 && k <= 39;
    if (interior && inside(i, k)) {
      ++written;
      EXPECT_GE(h.values()[j], 0.0f);
      EXPECT_LE(h.values()[j], 0.075f * 1.5f);
    } else {
      ASSERT_EQ(h.values()[j], 7.0f) << i << "," << k;
    }
  }
  EXPECT_GT(written, 20);
}

TEST_F(Heatsrc, CoolingAboveTheFirstModesHalfCycleIsRemoved) {
  // Centred at 6 km with a 3 km radius, sin(a) turns negative above 6 km.
  s.heatsrc_case.h_center_z = 6000.0f;
  const Field2D& h = run(1.0f, 7.0f);
  for (int k = 2; k <= 39; ++k) {
    const float z = (static_cast<float>(k) - 1.5f) * 400.0f;
    if (!inside(51, k)) continue;
    if (z > 6000.0f) {
      EXPECT_EQ(h(51, k), 0.0f) << k;
    } else if (z > 3000.0f) {  // 3000 m itself is on the ellipse
      EXPECT_GT(h(51, k), 0.0f) << k;
    }
  }
}

TEST_F(Heatsrc, PrintsOneLinePerLevelWhereTheCentreColumnIsInside) {
  const Field2D& h = run(2.0f);
  std::string expected = "  called heatsrc\r\n";  // the record's blank, then the text's
  int lines = 0;
  for (int k = 2; k <= 39; ++k) {
    if (!inside(51, k)) continue;
    ++lines;
    expected += io::free_form(" k ", k, " hsrc ", h(51, k), " z ", (static_cast<float>(k) - 1.5f) * 400.0f) + "\r\n";
  }
  EXPECT_EQ(f.take_output(), expected);
  EXPECT_EQ(lines, 15);  // z = 200 ... 5800 m

  // A source centred above the top of the grid misses every level.
  s.heatsrc_case.h_center_z = 30000.0f;
  run(2.0f);
  EXPECT_EQ(f.take_output(), "  called heatsrc\r\n");
}

}  // namespace
}  // namespace kosa
