// The surface heat flux rows: coastline, ground temperature, random multipliers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forcing/cases.h"
#include "io/text_format.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

// Runs surface on the fixture's state and checks the rows tsurf and addflx against values worked
// out here independently. Each test picks a coast column and whether to randomise through run; the
// expected multipliers come from reference_draws, which steps the generator from its fixed seed.
// Printed lines collect in the fixture until take_output fetches them, so a test that compares
// text takes it right after the run it means.
constexpr float kAir = 300.0f;

// The case with its defaults (tdelt = 12 K, cdh = 0.0072).
struct Surface : ::testing::Test {
  test::StateFixture f{[](ModelState& s) { s.heatflux_case.ishflux = 1; }};
  ModelState& s = f.s;
  void SetUp() override { s.base.tinit[2] = kAir; }
  void run(int icoast, int irand) {
    s.heatflux_case.icoast = icoast;
    s.heatflux_case.irand = irand;
    surface(s);
  }
};

// The generator as written out for checking: integer steps from the fixed seed.
std::vector<float> reference_draws(int n) {
  std::vector<float> r;
  long long seed = 12357;
  for (int j = 0; j < n; ++j) {
    // Every state lies in 0 to 1048575, so the value stored below is strictly between 0 and 1. The
    // first step gives 2045 * 12357 + 1 = 25270066, and taking off 24 * 1048576 leaves 104242.
    seed = (2045 * seed + 1) % 1048576;
    r.push_back(static_cast<float>(seed + 1) / 1048577.0f);
  }
  return r;
}

struct CoastCase {
  int icoast;
  int first_land;  // first land column, nx + 1 when all sea
};

void PrintTo(const CoastCase& c, std::ostream* os) { *os << "icoast " << c.icoast; }

class SurfaceCoast : public Surface, public ::testing::WithParamInterface<CoastCase> {};

TEST_P(SurfaceCoast, ColumnsFromTheCoastOnwardAreLandTheRestSea) {
  const CoastCase c = GetParam();
  const int nx = s.dsize.nx;
  for (int irand : {0, 1}) {
    run(c.icoast, irand);
    // One draw for each interior column, land or sea, so column i goes with r[i - 2].
    const std::vector<float> r = reference_draws(nx - 2);
    for (int i = 1; i <= nx; ++i) {
      const bool land = i >= c.first_land;
      SCOPED_TRACE("irand " + std::to_string(irand) + " column " + std::to_string(i));
      EXPECT_EQ(s.heatflux_case.tsurf[i], land ? kAir + 12.0f : kAir);
      if (irand == 0) {
        EXPECT_EQ(s.heatflux_case.addflx[i], 1.0f);
      } else if (i == 1 || i == nx) {
        EXPECT_EQ(s.heatflux_case.addflx[i], 0.0f);  // edge columns are not drawn
      } else {
        EXPECT_EQ(s.heatflux_case.addflx[i], land ? (r[i - 2] - 0.5f) * 0.1f + 1.0f : 1.0f);
      }
    }
    // The irand = 0 pass has just set the edge columns to 1; clearing the row lets the next pass
    // show that drawing leaves them untouched.
    std::ranges::fill(s.heatflux_case.addflx.values(), 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Coastlines, SurfaceCoast,
                         ::testing::Values(CoastCase{-5, 1}, CoastCase{0, 1}, CoastCase{1, 1}, CoastCase{2, 2},
                                           CoastCase{30, 30}, CoastCase{101, 101}, CoastCase{102, 102},
                                           CoastCase{1000, 102}),
                         [](const auto& info) {
                           // A test name may not hold a minus sign, so it is spelled out.
                           const int c = info.param.icoast;
                           return (c < 0 ? "CoastMinus" + std::to_string(-c) : "Coast" + std::to_string(c));
                         });

TEST_F(Surface, FirstDrawComesFromSeed104242AndEveryLandValueStaysWithinFivePercent) {
  run(1, 1);
  EXPECT_EQ(s.heatflux_case.addflx[2], (104243.0f / 1048577.0f - 0.5f) * 0.1f + 1.0f);
  for (int i = 2; i <= s.dsize.nx - 1; ++i) {
    EXPECT_GE(s.heatflux_case.addflx[i], 0.95f) << i;
    EXPECT_LE(s.heatflux_case.addflx[i], 1.05f) << i;
  }
  // One line per interior column, in column order.
  const std::string out = f.take_output();
  std::string expected;
  for (int i = 2; i <= s.dsize.nx - 1; ++i) {
    expected += io::free_form(" i ", i, " addflx ", s.heatflux_case.addflx[i]) + "\r\n";
  }
  EXPECT_EQ(out, expected);
  EXPECT_EQ(out.substr(0, 21), "  i  2  addflx  0.959");
}

TEST_F(Surface, SequenceIsTheSameInEveryRunAndAdvancesOverTheSea) {
  run(1, 1);
  // Copied, because the runs below write the same row again.
  const std::vector<float> all_land(s.heatflux_case.addflx.values().begin(), s.heatflux_case.addflx.values().end());
  const std::string first_output = f.take_output();
  run(1, 1);
  EXPECT_EQ(f.take_output(), first_output);
  run(40, 1);
  for (int i = 2; i <= s.dsize.nx - 1; ++i) {
    // Column 40 must keep the value it had with land everywhere: the 38 sea columns before it
    // still use up their draws.
    EXPECT_EQ(s.heatflux_case.addflx[i], i >= 40 ? all_land[i] : 1.0f) << i;
  }
}

TEST_F(Surface, WithoutRandomisingNothingIsPrinted) {
  run(30, 0);
  EXPECT_EQ(f.take_output(), "");
}

}  // namespace
}  // namespace kosa
