// The thermal bubble and the sea-breeze heating shape, with their printed lines and the stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "forcing/cases.h"
#include "io/stop.h"
#include "io/text_format.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

// ---- thermal ---------------------------------------------------------------------

struct Thermal : ::testing::Test {
  test::StateFixture f;
  ModelState& s = f.s;
  void SetUp() override {
    // Columns 2 to 10 and levels 2 to 11 are interior, with ghost points around them; the middle
    // column is 6.
    f.grid(11, 12);
    // Centre on level 6 (zu = 1125 m); radii of 2 grid lengths.
    s.thermal_case = {1, 3.0f, 2000.0f, 500.0f, 1125.0f};
    f.base_state();
  }
};

TEST_F(Thermal, CentreGetsTheFullAmplitudeAndTheRimAlmostNothing) {
  thermal(s);
  const int ic = 6;
  // Exact equality can be asked for, since rad is 0 here and cos 0 is 1: 0.5 * 3 * (1 + 1) = 3.
  EXPECT_EQ(s.ptemp.th_now(ic, 6), 3.0f);
  // rad = 1 exactly two columns out on the centre level: 0.5 delt (1 + cos pi), 0 up to rounding.
  EXPECT_NEAR(s.ptemp.th_now(ic + 2, 6), 0.0f, 1e-6f);
  // This point and the next are three grid lengths from the centre, rad = 1.5, so they lie outside
  // the ellipse and hold exactly 0.
  EXPECT_EQ(s.ptemp.th_now(ic + 3, 6), 0.0f);
  EXPECT_EQ(s.ptemp.th_now(ic, 9), 0.0f);
  EXPECT_FLOAT_EQ(s.ptemp.th_now(ic + 1, 6), 1.5f);  // rad = 0.5: delt cos^2(pi/4)
}

// xcnt (m from the left side, column i at (i - 1.5) dx) moves the centre:
// column 3 at 1500 m gets the full amplitude.  The Skamarock-Klemp shape
// fills the domain, delt sin(pi z/H) / (1 + (x - xcnt)^2/a^2).
TEST_F(Thermal, CentreAtXcntAndTheSkamarockKlempShape) {
  s.thermal_case.xcnt = 1500.0f;
  thermal(s);
  EXPECT_EQ(s.ptemp.th_now(3, 6), 3.0f);
  EXPECT_FLOAT_EQ(s.ptemp.th_now(4, 6), 1.5f);
  // The middle column is now 3000 m from the centre, rad = 1.5, and gets nothing.
  EXPECT_EQ(s.ptemp.th_now(6, 6), 0.0f);
  s.thermal_case.ishape = 2;
  thermal(s);
  // Depth of the ten interior levels, 2 to 11, at 250 m each.
  const float height = 10 * 250.0f;
  // A point in the centre column, one on the lowest level and one in the far top corner. Column 7
  // on level 2 has x = 4000 m and z = 125 m, which gives 3 sin(0.05 pi) / (1 + 4), about 0.094.
  for (const auto& [i, k] : {std::pair{3, 6}, std::pair{7, 2}, std::pair{10, 11}}) {
    const float x = (static_cast<float>(i) - 1.5f) * 1000.0f - 1500.0f, z = (static_cast<float>(k) - 1.5f) * 250.0f;
    const float expected = 3.0f * std::sin(3.1415927f * z / height) / (1.0f + (x / 2000.0f) * (x / 2000.0f));
    EXPECT_NEAR(s.ptemp.th_now(i, k), expected, 1e-6f) << i << "," << k;
    EXPECT_EQ(s.ptemp.th_past(i, k), s.ptemp.th_now(i, k));
  }
}

TEST_F(Thermal, PrintsEveryPointInsideTheBubbleInLoopOrder) {
  thermal(s);
  std::string want;
  const float pival = 3.1415927f;
  // Levels form the outer loop because the order of the printed lines is compared too.
  for (int k = 2; k <= 11; ++k) {
    const float zr = ((static_cast<float>(k) - 1.5f) * 250.0f - 1125.0f) / 500.0f;
    for (int i = 2; i <= 10; ++i) {
      const float xr = 1000.0f * static_cast<float>(i - 6) / 2000.0f;
      const float rad = std::sqrt(xr * xr + zr * zr);
      // The rim counts as inside. Level 6 then has 5 points, levels 5 and 7 have 3 each, and
      // levels 4 and 8 have 1 each: 13 lines.
      if (rad > 1.0f) continue;
      const float th = 0.5f * 3.0f * (1.0f + std::cos(pival * rad));
      want += io::free_form(" ik ", i, k, " rad ", rad, " th ", th) + "\r\n";
    }
  }
  EXPECT_EQ(f.take_output(), want);
  // Keeps the comparison above from passing with both texts empty.
  EXPECT_NE(want.find(" ik "), std::string::npos);
}

TEST_F(Thermal, ReplacesThetaAndLeavesBothLevelsIdenticalGhostsIncluded) {
  // 5 K is more than the 3 K amplitude, so a point left unwritten breaks the bound below.
  for (int k = 1; k <= 12; ++k)
    for (int i = 1; i <= 11; ++i) s.ptemp.th_now(i, k) = s.ptemp.th_past(i, k) = 5.0f;
  thermal(s);
  for (int k = 1; k <= 12; ++k) {
    for (int i = 1; i <= 11; ++i) {
      ASSERT_EQ(s.ptemp.th_now(i, k), s.ptemp.th_past(i, k)) << i << "," << k;
      ASSERT_LE(s.ptemp.th_now(i, k), 3.0f) << "the old 5 K was replaced";
    }
  }
  // A ghost point must agree with its interior neighbour, here at the left side and then at the
  // bottom.
  EXPECT_EQ(s.ptemp.th_now(1, 6), s.ptemp.th_now(2, 6));
  EXPECT_EQ(s.ptemp.th_now(6, 1), s.ptemp.th_now(6, 2));
}

TEST_F(Thermal, BubbleSmallerThanTheGridPrintsNothingAndLeavesThetaZero) {
  // Levels 5 and 6 sit at 875 m and 1125 m, each 125 m or 12.5 radii from the new centre, so even
  // the middle column has no point inside.
  s.thermal_case.radx = 10.0f;
  s.thermal_case.radz = 10.0f;
  s.thermal_case.zcnt = 1000.0f;  // between levels
  thermal(s);
  EXPECT_EQ(f.take_output(), "");
  for (int k = 1; k <= 12; ++k)
    for (int i = 1; i <= 11; ++i) ASSERT_EQ(s.ptemp.th_now(i, k), 0.0f);
}

TEST_F(Thermal, EvenColumnCountCentresOnColumnHalfOfNx) {
  f.grid(12, 12);
  f.base_state();
  thermal(s);
  // Integer division puts the centre at (12 + 1) / 2 = 6. Columns 5 and 7 are each 1000 m from it,
  // so their values must match exactly.
  EXPECT_EQ(s.ptemp.th_now(6, 6), 3.0f);
  EXPECT_EQ(s.ptemp.th_now(5, 6), s.ptemp.th_now(7, 6));
}

// ---- sea breeze -----------------------------------------------------------------------

// The case with its defaults (60 degrees north, a period of a day).
struct Seabreeze : ::testing::Test {
  test::StateFixture f{[](ModelState& s) { s.seabreeze_case.iseabreeze = 1; }};
  ModelState& s = f.s;
  void SetUp() override {
    f.grid(21, 10);
    f.base_state();
  }
};

TEST_F(Seabreeze, LatitudeSwitchesRotationOnAndPrintsTheCoriolisFactor) {
  seabreeze(s);
  const float fcor = s.rotate.fcor;
  EXPECT_NEAR(fcor, 1.2630114e-4f, 1e-10f);  // sin(60 degrees) times twice the Earth's rotation rate
  EXPECT_EQ(s.vwind.ivflag, 1);
  EXPECT_EQ(f.take_output(),
            io::free_form(" called seabreeze") + "\r\n" + io::free_form(" coriolis factor ", fcor) + "\r\n");
  // A day has 86400 s, and 2 pi / 86400 is about 7.272e-5 per second.
  EXPECT_NEAR(s.seabreeze_case.sb_omega, 7.27e-5f, 0.01e-5f);  // a 24-hour cycle
}

TEST_F(Seabreeze, EquatorHasNoRotation) {
  s.seabreeze_case.sb_latitude = 0.0f;
  seabreeze(s);
  EXPECT_EQ(s.vwind.ivflag, 0);
  EXPECT_EQ(s.rotate.fcor, 0.0f);
  // At latitude 0 the Coriolis line is left out altogether, not printed with a zero.
  EXPECT_EQ(f.take_output(), io::free_form(" called seabreeze") + "\r\n");
}

TEST_F(Seabreeze, PoleGivesTwiceTheEarthRotationRate) {
  s.seabreeze_case.sb_latitude = 90.0f;
  seabreeze(s);
  EXPECT_FLOAT_EQ(s.rotate.fcor, 0.00014584f);
}

TEST_F(Seabreeze, ZeroPeriodStopsAfterTheCoriolisLine) {
  s.seabreeze_case.sb_period = 0.0f;
  // Caught by hand because the text carried by the Stop is checked as well as its type.
  try {
    seabreeze(s);
    FAIL() << "no stop";
  } catch (const Stop& st) {
    EXPECT_TRUE(st.has_text);
    EXPECT_EQ(st.text, " sb_period cannot be 0");
  }
  const std::string out = f.take_output();
  EXPECT_NE(out.find(" coriolis factor "), std::string::npos);
}

TEST_F(Seabreeze, ShapeRisesAcrossTheCoastAndDecaysWithHeight) {
  seabreeze(s);
  const Field2D& h = s.seabreeze_case.sb_hsrc;
  const int ic = 11;
  for (int k = 2; k <= 9; ++k) {
    const float e = std::exp(-(static_cast<float>(k) - 1.5f) * 250.0f / 1000.0f);
    // At the coast column the horizontal term is 0, which leaves pi / 2. On level 2, z is 125 m
    // and e is exp(-0.125), so the heating is about 2.43e-4.
    EXPECT_EQ(h(ic, k), (0.0f + 3.1415927f / 2.0f) * 0.000175f * e) << k;
    // Starts at 3 so that column i - 1 is interior too.
    for (int i = 3; i <= 19; ++i) ASSERT_GT(h(i, k), h(i - 1, k)) << "rises inland at " << i;
    // Below level 2 lies the ghost level with its 0, so the decay can be checked only from level 3
    // up.
    if (k > 2) {
      ASSERT_LT(h(15, k), h(15, k - 1));
    }
    // Ghost points keep zeroit's 0.
    EXPECT_EQ(h(1, k), 0.0f);
    EXPECT_EQ(h(21, k), 0.0f);
  }
  for (int i = 1; i <= 21; ++i) {
    EXPECT_EQ(h(i, 1), 0.0f);
    EXPECT_EQ(h(i, 10), 0.0f);
  }
}

TEST_F(Seabreeze, NegativeAmplitudeLeavesNoHeatingAnywhere) {
  s.seabreeze_case.sb_ampl = -0.000175f;
  seabreeze(s);
  // The positive shape turned over would cool; exact zeros mean that such values are cut off and
  // not stored.
  for (int k = 1; k <= 10; ++k)
    for (int i = 1; i <= 21; ++i) ASSERT_EQ(s.seabreeze_case.sb_hsrc(i, k), 0.0f);
}

}  // namespace
}  // namespace kosa
