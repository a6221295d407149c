// The cooling zone: set-up, the cold block's fill and the gust-front tracking.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "forcing/cases.h"
#include "io/stop.h"
#include "io/text_format.h"
#include "support/state_fixture.h"
#include "support/storage_points.h"

namespace kosa {
namespace {

struct Coolzone : ::testing::Test {
  // The defaults of the storm-adaptive zone on the default 101 x 84 grid.
  test::StateFixture f{[](ModelState& s) { s.coolzone_case.icoolzone = 1; }};
  ModelState& s = f.s;
  CoolzoneCase& cz = s.coolzone_case;
  static std::string line(const std::string& l) { return l + "\r\n"; }
};

TEST_F(Coolzone, EdgesOfTheDefaultZone) {
  coolzone(s);
  EXPECT_EQ(cz.icoolr, 60);
  EXPECT_EQ(cz.icoolw, 46);
  EXPECT_EQ(cz.icooll, 15);
  EXPECT_EQ(cz.igf, 9999);
  EXPECT_EQ(cz.cz_rinv, 1.0f / 600.0f);
  EXPECT_EQ(f.take_output(), "  cooling zone width is  46  grid points \r\n");
}

TEST_F(Coolzone, ZoneWiderThanItsRightEdgeAllowsStartsAtColumn2) {
  for (float width : {60000.0f, 59000.0f, 80000.0f, 1.0e9f}) {
    cz.cz_width = width;
    coolzone(s);
    EXPECT_EQ(cz.icoolr, 60);
    EXPECT_EQ(cz.icooll, 2) << width;
  }
  cz.cz_width = 58000.0f;  // exactly reaches column 3
  coolzone(s);
  EXPECT_EQ(cz.icooll, 3);
}

TEST_F(Coolzone, ZeroCoolingRateStopsAllButTheColdBlock) {
  cz.cz_coolrate = 0.0f;
  for (int icoolzone : {1, 3}) {
    cz.icoolzone = icoolzone;
    try {
      coolzone(s);
      FAIL() << "no stop for icoolzone " << icoolzone;
    } catch (const Stop& st) {
      EXPECT_EQ(st.text, " cooling rate is zero with icoolzone=1.  cannot continue.");
      EXPECT_TRUE(st.has_text);
    }
  }
  EXPECT_EQ(f.take_output(), "");  // nothing printed before the stop
  cz.icoolzone = 2;
  coolzone(s);
  EXPECT_EQ(cz.cz_rinv, 0.0f);
  EXPECT_EQ(cz.icoolr, 60);
}

TEST_F(Coolzone, AdaptiveZoneLeavesThetaAlone) {
  coolzone(s);
  for (const float x : s.ptemp.th_now.values()) ASSERT_EQ(x, 0.0f);
}

// ---- the cold block ------------------------------------------------------------

struct BlockCase {
  const char* name;
  float rightedge, width, depth;
  int first, last;  // columns expected cold (last < first: none)
  int top;          // highest cold level
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class ColdBlock : public Coolzone, public ::testing::WithParamInterface<BlockCase> {};

// The block is filled at the grid's columns only: a right edge beyond the
// last column (cz_rightedge > 1, even beyond 503 columns) must not write
// past the grid, into the pads, higher levels or past the field.
TEST_P(ColdBlock, FillsTheBlockOnTheGridAndNothingElse) {
  const BlockCase c = GetParam();
  cz.icoolzone = 2;
  cz.cz_coolrate = 0.0f;
  cz.cz_rightedge = c.rightedge;
  cz.cz_width = c.width;
  cz.cz_depth = c.depth;
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  coolzone(s);
  for (const Field2D* th : {&s.ptemp.th_now, &s.ptemp.th_past}) {
    for (std::size_t j = 0; j < th->values().size(); ++j) {
      const auto [i, k, on_grid] = test::storage_point(*th, j, nx, nz);
      // Ghost points copy their nearest interior point (zero-gradient conditions).
      const int ii = std::clamp(i, 2, nx - 1), kk = std::clamp(k, 2, nz - 1);
      const bool cold = on_grid && kk <= c.top && ii >= c.first && ii <= c.last;
      ASSERT_EQ(th->values()[j], cold ? -4.5f : 0.0f) << "column " << i << " level " << k;
    }
  }
}

// Levels with (k - 1.5) * 250 <= depth are in the block: 2500 m gives k <= 11,
// 875 m (level 5 exactly on it) k <= 5.
INSTANTIATE_TEST_SUITE_P(Blocks, ColdBlock,
                         ::testing::Values(BlockCase{"default", 0.6f, 46000.0f, 2500.0f, 15, 60, 11},
                                           BlockCase{"level_on_the_depth", 0.6f, 46000.0f, 875.0f, 15, 60, 5},
                                           BlockCase{"clipped_at_column_2", 0.3f, 46000.0f, 2500.0f, 2, 30, 11},
                                           BlockCase{"to_the_last_column", 1.0f, 20000.0f, 2500.0f, 82, 100, 11},
                                           BlockCase{"past_the_grid", 1.5f, 100000.0f, 2500.0f, 52, 100, 11},
                                           BlockCase{"past_the_array", 6.0f, 600000.0f, 2500.0f, 7, 100, 11},
                                           BlockCase{"wholly_beyond_the_grid", 2.0f, 46000.0f, 2500.0f, 1, 0, 0},
                                           BlockCase{"edge_beyond_int_range", 1.0e30f, 46000.0f, 2500.0f, 1, 0, 0},
                                           BlockCase{"zero_width", 0.6f, 0.0f, 2500.0f, 1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Coolzone, EdgeBeyondTheIntRangeSaturates) {
  cz.cz_rightedge = 1.0e30f;
  coolzone(s);
  EXPECT_EQ(cz.icoolr, INT_MAX);
  EXPECT_EQ(cz.icooll, INT_MAX - 46 + 1);
}

// ---- tracking of the gust front ---------------------------------------------------

struct Tracking : Coolzone {
  void SetUp() override {
    Coolzone::SetUp();
    coolzone(s);
    f.take_output();
    s.grids.time = 300.0f;  // past cz_coolrate/3
  }
  // A cold pool at level 2 from column 2 to `front`.
  void cold_pool_to(int front) {
    for (int i = 1; i <= s.dsize.nx; ++i) s.ptemp.th_now(i, 2) = i >= 2 && i <= front ? -2.0f : -0.5f;
  }
  void zone(int icoolr, int icoolw) {
    cz.icoolr = icoolr;
    cz.icoolw = icoolw;
    cz.icooll = icoolr - icoolw + 1;
  }
  static std::string gf_line(float time, int igf, int icoolr, int icooll) {
    return line(io::free_form(" time ", time, " GF at i= ", igf, " icoolr is ", icoolr, " icooll is ", icooll));
  }
  static std::string move_line(int icoolr, int icooll) {
    return line(io::free_form(" new cooling zone right edge at grid point ", icoolr, " and icooll= ", icooll));
  }
};

TEST_F(Tracking, RightEdgeMovesOneColumnPerStepUntilFiveBehindTheFront) {
  zone(30, 10);
  cold_pool_to(40);
  std::string expected = gf_line(300.0f, 40, 30, 21);
  for (int step = 1; step <= 8; ++step) {
    coolzone_update(s);
    const int r = step <= 5 ? 30 + step : 35;
    EXPECT_EQ(cz.icoolr, r) << step;
    EXPECT_EQ(cz.icooll, r - 9) << step;
    if (step <= 5) expected += move_line(r, r - 9);
  }
  EXPECT_EQ(cz.igf, 40);
  EXPECT_EQ(cz.igfgap, 5);
  EXPECT_EQ(f.take_output(), expected);
}

TEST_F(Tracking, RightEdgeFallsBackWhenTooNearTheFront) {
  zone(50, 46);
  cold_pool_to(40);
  coolzone_update(s);
  EXPECT_EQ(cz.icoolr, 49);
  EXPECT_EQ(f.take_output(), gf_line(300.0f, 40, 50, 5) + move_line(49, 4));
}

TEST_F(Tracking, LeftEdgeHasNoLowerBoundWhileTracking) {
  zone(12, 10);
  cold_pool_to(6);
  for (int step = 0; step < 4; ++step) coolzone_update(s);
  EXPECT_EQ(cz.icoolr, 8);  // 12 -> 11 -> 10 -> 9 -> 8
  EXPECT_EQ(cz.icooll, -1);
}

struct FrontCase {
  int front;
  bool followed;
};

void PrintTo(const FrontCase& c, std::ostream* os) { *os << "front " << c.front; }

class TrackingNearTheBoundary : public Tracking, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(TrackingNearTheBoundary, FrontWithinTenColumnsOfTheRightBoundaryIsReportedButNotFollowed) {
  const FrontCase c = GetParam();
  zone(60, 46);
  cold_pool_to(c.front);
  coolzone_update(s);
  EXPECT_EQ(cz.igf, c.front);
  EXPECT_EQ(cz.icoolr, c.followed ? 61 : 60);
  EXPECT_EQ(f.take_output(), gf_line(300.0f, c.front, 60, 15) + (c.followed ? move_line(61, 16) : ""));
  // The same front again: no new report.
  coolzone_update(s);
  EXPECT_EQ(f.take_output(), c.followed ? move_line(62, 17) : "");
}

INSTANTIATE_TEST_SUITE_P(Fronts, TrackingNearTheBoundary,
                         ::testing::Values(FrontCase{89, true}, FrontCase{90, true}, FrontCase{91, false},
                                           FrontCase{95, false}, FrontCase{100, false}),
                         [](const auto& info) { return "FrontAt" + std::to_string(info.param.front); });

TEST_F(Tracking, NoFrontNoReportAndTheZoneStays) {
  cold_pool_to(1);                // -0.5 K everywhere: not cold enough
  s.ptemp.th_now(70, 3) = -5.0f;  // cold, but above level 2
  coolzone_update(s);
  EXPECT_EQ(cz.igf, 9999);
  EXPECT_EQ(cz.icoolr, 60);
  EXPECT_EQ(cz.icooll, 15);
  EXPECT_EQ(f.take_output(), "");
}

TEST_F(Tracking, FrontIsTheRightmostColumnAtMinusOneKelvinOrColder) {
  cold_pool_to(1);
  s.ptemp.th_now(30, 2) = -3.0f;
  s.ptemp.th_now(44, 2) = -1.0f;         // exactly -1 K counts
  s.ptemp.th_now(45, 2) = -0.99999994f;  // just warmer does not
  s.ptemp.th_now(101, 2) = -9.0f;        // the ghost column is not searched
  coolzone_update(s);
  EXPECT_EQ(cz.igf, 44);
  // The front vanishing is reported too, and the zone then stays.
  cold_pool_to(1);
  f.take_output();
  coolzone_update(s);
  EXPECT_EQ(cz.igf, 9999);
  EXPECT_EQ(cz.icoolr, 59);  // moved back once, towards 44 - 5
  EXPECT_EQ(f.take_output(), gf_line(300.0f, 9999, 59, 14));
}

TEST_F(Tracking, IdleUntilTimePassesAThirdOfTheCoolingRate) {
  zone(30, 10);
  cold_pool_to(40);
  s.grids.time = 200.0f;  // exactly cz_coolrate/3: not yet
  coolzone_update(s);
  EXPECT_EQ(cz.igf, 9999);
  EXPECT_EQ(cz.icoolr, 30);
  EXPECT_EQ(f.take_output(), "");
  s.grids.time = 201.0f;
  coolzone_update(s);
  EXPECT_EQ(cz.igf, 40);
  EXPECT_EQ(cz.icoolr, 31);
}

TEST_F(Tracking, ColdBlockIsNeverTracked) {
  cz.icoolzone = 2;
  zone(30, 10);
  cold_pool_to(40);
  coolzone_update(s);
  EXPECT_EQ(cz.igf, 9999);
  EXPECT_EQ(cz.icoolr, 30);
}

TEST_F(Tracking, EdgeFarBeyondTheGridComesBackWithoutOverflow) {
  zone(INT_MAX, 46);
  cz.icooll = INT_MAX - 45;
  cold_pool_to(40);
  coolzone_update(s);
  EXPECT_EQ(cz.icoolr, INT_MAX - 1);
  EXPECT_EQ(cz.icooll, INT_MAX - 46);
}

}  // namespace
}  // namespace kosa
