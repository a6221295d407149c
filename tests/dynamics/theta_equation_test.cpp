// The theta' equation: its surface-flux and cooling-zone terms, and a quiet atmosphere.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dynamics/dynamics.h"
#include "dynamics/source_rows.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

// A calm base state with diffusion off, so that one theta' update shows the
// forcing terms alone: no wind, theta' only where a test puts it.
struct ThetaTerms : ::testing::Test {
  test::StateFixture f;
  ModelState& s = f.s;
  static constexpr int nx = 8, nz = 7;
  void SetUp() override {
    f.grid(nx, nz);
    f.base_state();
    s.difus.dkx = 0.0f;
    s.difus.dkz = 0.0f;
  }
  void set_surface_flux(float ground_minus_air) {
    HeatfluxCase& hf = s.heatflux_case;
    hf.ishflux = 1;
    hf.cdh = 0.0072f;
    for (int i = 1; i <= nx; ++i) {
      hf.tsurf[i] = s.base.tinit[2] + ground_minus_air;
      hf.addflx[i] = 1.0f;
    }
  }
  void set_wind_at_level_2(float u) {
    for (int i = 1; i <= nx; ++i) s.uwind.u_now(i, 2) = u;
  }
};

struct FluxCase {
  const char* name;
  float ground_minus_air;
  float wind;  // u at both faces of every lowest cell
  float flux;  // the heating of one step, K: d2t cdh dT sqrt(V^2 + 4 dT) / dz worked out by hand
};

class SurfaceFlux : public ThetaTerms, public ::testing::WithParamInterface<FluxCase> {};

TEST_P(SurfaceFlux, HeatsTheLowestLevelFromTheGroundAirDifference) {
  const FluxCase& c = GetParam();
  set_surface_flux(c.ground_minus_air);
  set_wind_at_level_2(c.wind);
  theta_update(s);
  ASSERT_EQ(s.grids.d2t, 1.0f);
  ASSERT_EQ(s.grids.dz, 250.0f);
  for (int i = 2; i <= nx - 1; ++i) {
    EXPECT_NEAR(s.ptemp.th_next(i, 2), c.flux, 1e-6f * c.flux) << i;
    EXPECT_EQ(s.ptemp.th_next(i, 3), 0.0f) << "only the lowest level";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceFlux,
                         // 0.0072 * 4 * sqrt(25 + 16) / 250 and 0.0072 * 4 * sqrt(64 + 16) / 250.
                         ::testing::Values(FluxCase{"CalmAirGetsTheFiveMetreFloor", 4.0f, 0.0f, 7.376399e-4f},
                                           FluxCase{"EightMetresPerSecondBeatTheFloor", 4.0f, 8.0f, 1.0303801e-3f},
                                           FluxCase{"WindFromTheWestCountsByItsSize", 4.0f, -8.0f, 1.0303801e-3f},
                                           FluxCase{"GroundCoolerThanAirGivesNoFlux", -3.0f, 8.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThetaTerms, SurfaceFluxSeesTheAirOfThePastLevelAndTheColumnMultiplier) {
  set_surface_flux(4.0f);
  for (int i = 1; i <= nx; ++i) {
    s.ptemp.th_past(i, 2) = 1.0f;  // air 1 K warmer: dT = 3
    s.ptemp.th_now(i, 2) = 3.5f;   // must not count
  }
  s.heatflux_case.addflx[4] = 1.05f;
  theta_update(s);
  // With no wind theta' keeps its past value plus the flux, by hand
  // 0.0072 * 3 * sqrt(25 + 12) / 250 (times 1.05 in column 4).
  EXPECT_NEAR(s.ptemp.th_next(3, 2), 1.0f + 5.2555068e-4f, 2e-7f);
  EXPECT_NEAR(s.ptemp.th_next(4, 2), 1.0f + 5.5182822e-4f, 2e-7f);
}

TEST_F(ThetaTerms, CoolingZoneRelaxesThePastLevelInsideItsInclusiveEdges) {
  CoolzoneCase& cz = s.coolzone_case;
  cz.icoolzone = 1;
  cz.icooll = 3;
  cz.icoolr = 5;
  cz.cz_depth = 625.0f;  // exactly the height of level 4
  cz.cz_ampl = 4.5f;
  cz.cz_rinv = 1.0f / 600.0f;
  for (int k = 1; k <= nz; ++k) {
    for (int i = 1; i <= nx; ++i) {
      s.ptemp.th_past(i, k) = -1.0f;
      s.ptemp.th_now(i, k) = 0.0f;  // the now level plays no part in the relaxation
    }
  }
  s.ptemp.th_past(4, 3) = -4.5f;  // already at the target
  theta_update(s);
  // One second towards -4.5 K at 1/600 per second: -1 - 3.5/600.
  ASSERT_EQ(s.grids.d2t, 1.0f);
  const float cooled = -1.0058333f;
  for (int k = 2; k <= nz - 1; ++k) {
    for (int i = 2; i <= nx - 1; ++i) {
      const bool inside = i >= 3 && i <= 5 && k <= 4;
      float want = inside ? cooled : -1.0f;
      if (i == 4 && k == 3) want = -4.5f;
      EXPECT_NEAR(s.ptemp.th_next(i, k), want, 1e-6f) << i << "," << k;
    }
  }
}

TEST_F(ThetaTerms, ZoneReachingBeyondTheInteriorCoolsOnlyInteriorColumns) {
  CoolzoneCase& cz = s.coolzone_case;
  cz.icoolzone = 1;
  cz.icooll = -40;  // the zone update sets no lower bound
  cz.icoolr = nx + 5;
  cz.cz_depth = 10000.0f;
  cz.cz_ampl = 4.5f;
  cz.cz_rinv = 1.0f / 600.0f;
  theta_update(s);
  for (int k = 2; k <= nz - 1; ++k)
    for (int i = 2; i <= nx - 1; ++i) EXPECT_LT(s.ptemp.th_next(i, k), 0.0f);
  // Ghost points are the copies of scalarbc, nothing more.
  EXPECT_EQ(s.ptemp.th_next(1, 3), s.ptemp.th_next(2, 3));
  EXPECT_EQ(s.ptemp.th_next(nx, 3), s.ptemp.th_next(nx - 1, 3));
}

// One point of each heat source's shape, their factors and a 2 s step, with
// both cases on (1) or off (0).
void heat_sources_at_one_point(ModelState& s, int on) {
  s.heatsrc_case.ihsrc = on;
  s.seabreeze_case.iseabreeze = on;
  s.heatsrc_case.hsrc(3, 4) = 0.05f;
  s.heatsrc_case.h_fac = 1.25f;
  s.seabreeze_case.sb_hsrc(3, 4) = 0.0002f;
  s.seabreeze_case.sb_fac = -0.5f;
  s.grids.d2t = 2.0f;
}

TEST_F(ThetaTerms, HeatSourcesAddTheirShapesTimesTheirFactors) {
  heat_sources_at_one_point(s, 1);
  theta_update(s);
  // 2 s of 0.0625 K/s and of -0.0001 K/s.
  EXPECT_NEAR(s.ptemp.th_next(3, 4), 0.1248f, 1e-7f);
  EXPECT_EQ(s.ptemp.th_next(4, 4), 0.0f);
}

// A shape is read only while its case is on: the same shapes with both cases
// off leave theta' alone.
TEST_F(ThetaTerms, HeatSourcesOffAreNotRead) {
  heat_sources_at_one_point(s, 0);
  theta_update(s);
  EXPECT_EQ(s.ptemp.th_next(3, 4), 0.0f);
}

// The one value that stands for a switched-off source's term is the term the
// zero row gives, down to the sign of its zero (a sum that is -0 keeps it only
// with a -0 added).
TEST(SourceOffTerm, IsTheZeroRowsTermSignOfZeroIncluded) {
  const float zero[4]{};  // a row of the zeroed shape
  for (const float a : {2.0f, -2.0f, 0.0f, -0.0f}) {
    const float one = source_off_term(a);
    EXPECT_EQ(std::signbit(one), std::signbit(a * (zero[3] - zero[2]))) << a;
    EXPECT_EQ(one, 0.0f);
    for (const float b : {1.25f, -0.5f}) {
      const float two = source_off_term(a, b);
      EXPECT_EQ(std::signbit(two), std::signbit(a * zero[3] * b)) << a << " " << b;
      EXPECT_EQ(two, 0.0f);
    }
  }
}

TEST_F(ThetaTerms, QuietAtmosphereKeepsThetaExactlyZero) {
  s.difus.dkx = 500.0f;
  s.difus.dkz = 100.0f;
  for (int linear : {0, 1}) {
    s.model.linear = linear;
    theta_update(s);
    for (int k = 1; k <= nz; ++k)
      for (int i = 1; i <= nx; ++i) ASSERT_EQ(s.ptemp.th_next(i, k), 0.0f) << linear;
  }
}

}  // namespace
}  // namespace kosa
