// The numerical options on the real step: a lap of a periodic domain, the
// conservation of the theta' integral, no new extrema of the monotone
// advection, the periodic ghost columns of every field, the absorbing layer's
// profile and decay, the full theta of the pressure gradient, the
// decomposition with the upwind-biased momentum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "control/time_loop.h"
#include "dynamics/absorbing_layer.h"
#include "dynamics/dynamics.h"
#include "dynamics/scheme_start.h"
#include "dynamics/time_loop.h"
#include "dynamics/upwind_advection.h"
#include "support/state_fixture.h"

namespace kosa::test {
namespace {

constexpr int periodic = static_cast<int>(LateralBoundary::periodic);

const char* theta_name(ThetaAdvection a) {
  return a == ThetaAdvection::centred ? "centred" : a == ThetaAdvection::upwind5 ? "upwind5" : "monotone";
}

// ---- the upwind-biased flux ------------------------------------------------------------

// With the same now and past levels, the centred flux plus the departure is
// the textbook upwind-biased flux: 5th order (2, -13, 47, 27, -3)/60 on the
// upwind side, 3rd order (-1, 5, 2)/6; a linear field has no departure.
TEST(UpwindFlux, IsTheTextbookFluxOfItsOrderAndExactForALinearField) {
  const FacePoints q{1.0f, -2.0f, 4.0f, 3.5f, 0.25f, -1.0f};  // L-2 .. R+2
  const float v = 2.0f;
  const auto flux = [&](int order, float speed) {
    return speed * (0.5f * (q.l + q.r)) + upwind_departure(order, speed, q, q);
  };
  EXPECT_NEAR(flux(5, v), v * (2 * q.m2 - 13 * q.m1 + 47 * q.l + 27 * q.r - 3 * q.p1) / 60.0f, 1e-5f);
  EXPECT_NEAR(flux(5, -v), -v * (2 * q.p2 - 13 * q.p1 + 47 * q.r + 27 * q.l - 3 * q.m1) / 60.0f, 1e-5f);
  EXPECT_NEAR(flux(3, v), v * (-q.m1 + 5 * q.l + 2 * q.r) / 6.0f, 1e-5f);
  EXPECT_NEAR(flux(3, -v), -v * (-q.p1 + 5 * q.r + 2 * q.l) / 6.0f, 1e-5f);
  EXPECT_EQ(upwind_departure(2, v, q, q), 0.0f);
  const FacePoints linear{-2.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f};
  for (int order : {3, 5}) EXPECT_EQ(upwind_departure(order, v, linear, linear), 0.0f) << order;
}

// ---- one lap of a periodic domain ------------------------------------------------------

struct Lap {
  double error;           // max |theta' - theta'_start| / delt after the lap
  double shift;           // where the bubble's centroid came back, columns from its start
  double integral;        // relative change of sum(rou theta')
  float lowest, highest;  // theta' extrema after the lap
  float start_highest;    // and its largest at the start
};

// A warm bubble carried once around a periodic domain 40 km wide by a wind
// of 10 m/s, with gravity off: nothing but the advection acts (no
// diffusion).  `columns` interior columns, the time step in proportion.
Lap lap(ThetaAdvection theta, MomentumAdvection momentum, bool anelastic_model, int columns, bool top_hat = false) {
  const float dx = 40000.0f / static_cast<float>(columns), dt = 0.1f * dx / 10.0f;
  StateFixture f([&](ModelState& s) {
    s.schemes.lateral = periodic;
    s.schemes.advect_theta = static_cast<int>(theta);
    s.schemes.advect_momentum = static_cast<int>(momentum);
    s.comp.ianelastic = anelastic_model ? 1 : 0;
    s.base.usurf = 10.0f;
    s.difus = {0.0f, 0.0f, 0.005f};
    s.thermal_case = {1, 2.0f, 8000.0f, 3000.0f, 2000.0f, 10000.0f, 1};
  });
  ModelState& s = f.s;
  const int nx = columns + 2, nz = 12;
  f.grid(nx, nz, dx, 500.0f, dt);
  s.grids.timend = 1.0e6f;
  f.base_state();
  start_cases(s);
  start_pressure(s);
  s.constants.g = 0.0f;
  if (top_hat) {
    // 2 K over 8 km, 0 elsewhere: the sharpest edges there are.
    for (Field2D* th : {&s.ptemp.th_now, &s.ptemp.th_past})
      for (int k = 1; k <= nz; ++k)
        for (int i = 1; i <= nx; ++i) {
          const float x = (static_cast<float>(i) - 1.5f) * dx;
          (*th)(i, k) = std::fabs(x - 10000.0f) <= 4000.0f ? 2.0f : 0.0f;
        }
  }
  const std::vector<float> start(s.ptemp.th_now.values().begin(), s.ptemp.th_now.values().end());
  const auto integral = [&] {
    double sum = 0.0;
    for (int k = 2; k <= nz - 1; ++k)
      for (int i = 2; i <= nx - 1; ++i) sum += static_cast<double>(s.base.rou[k]) * s.ptemp.th_now(i, k);
    return sum;
  };
  const auto centroid = [&](const auto& th) {
    // Along x at the bubble's level, on the circle (the bubble starts a
    // quarter of the way round, far from the wrap).
    double sum = 0.0, moment = 0.0;
    const int k = 5;
    for (int i = 2; i <= nx - 1; ++i) {
      sum += th(i, k);
      moment += th(i, k) * i;
    }
    return moment / sum;
  };
  const double before = integral();
  const double start_centre =
      centroid([&](int i, int k) { return start[Field2D::lead + i + (k - 1) * s.layout.stride]; });
  run_steps(s, static_cast<int>(std::lround(40000.0 / (10.0 * dt))));
  Lap result{0.0,
             centroid([&](int i, int k) { return s.ptemp.th_now(i, k); }) - start_centre,
             std::fabs(integral() - before) / std::fabs(before),
             1e9f,
             -1e9f,
             0.0f};
  for (int k = 2; k <= nz - 1; ++k)
    for (int i = 2; i <= nx - 1; ++i) {
      const float th = s.ptemp.th_now(i, k);
      result.error = std::max(result.error, std::fabs(th - start[Field2D::lead + i + (k - 1) * s.layout.stride]) / 2.0);
      result.lowest = std::min(result.lowest, th);
      result.highest = std::max(result.highest, th);
      result.start_highest = std::max(result.start_highest, start[Field2D::lead + i + (k - 1) * s.layout.stride]);
    }
  return result;
}

struct LapCase {
  ThetaAdvection theta;
  MomentumAdvection momentum;
  bool anelastic;
  double coarse_error;  // the most the error may be on the coarsest grid
  double shift;         // the most the centroid may be off after the lap, m
};

class PeriodicLap : public ::testing::TestWithParam<LapCase> {};

// The bubble comes back where it started, its error falls with the grid,
// and the flux forms keep the theta' integral.  The error falls by about 3
// per halving of dx for every scheme: the cos^2 bubble's curvature jumps at
// its rim, which limits what a higher order gains (measured: centred 0.21,
// 0.066, 0.021 of delt at 40, 80, 160 columns; upwind5 0.011, 0.0036, 0.0013;
// monotone 0.032, 0.010, 0.0036).  The centred scheme's centroid lags by
// 780 m on the coarsest grid (its dispersive wake), the others' by < 30 m.
TEST_P(PeriodicLap, ComesBackWhereItStartedAndTheErrorFallsWithTheGrid) {
  const LapCase c = GetParam();
  double previous = 0.0;
  for (int columns : {40, 80, 160}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    const Lap l = lap(c.theta, c.momentum, c.anelastic, columns);
    if (columns == 40) EXPECT_LT(l.error, c.coarse_error);
    if (previous > 0.0) EXPECT_LT(l.error, previous / 2.5);
    previous = l.error;
    EXPECT_LT(std::fabs(l.shift) * 40000.0 / columns, c.shift) << "m off where it started";
    EXPECT_LT(l.integral, 2e-6);
    if (c.theta == ThetaAdvection::monotone) {
      EXPECT_GE(l.lowest, -1e-6f);
      EXPECT_LE(l.highest, l.start_highest * (1.0f + 4e-6f));
    }
  }
}

// A top hat, whose edges make every unlimited scheme overshoot on both
// sides, stays within its 0 and 2 K with the monotone advection.
TEST(MonotoneAdvection, TopHatStaysWithinItsValues) {
  for (const bool anelastic_model : {false, true}) {
    const Lap l = lap(ThetaAdvection::monotone, MomentumAdvection::upwind5, anelastic_model, 80, true);
    EXPECT_GE(l.lowest, -1e-6f);
    EXPECT_LE(l.highest, 2.0f * (1.0f + 4e-6f));
    const Lap unlimited = lap(ThetaAdvection::upwind5, MomentumAdvection::upwind5, anelastic_model, 80, true);
    EXPECT_GT(unlimited.highest, 2.01f);
    EXPECT_LT(unlimited.lowest, -0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryScheme, PeriodicLap,
    ::testing::Values(LapCase{ThetaAdvection::centred, MomentumAdvection::centred, false, 0.25, 800.0},
                      LapCase{ThetaAdvection::upwind5, MomentumAdvection::upwind5, false, 0.015, 30.0},
                      LapCase{ThetaAdvection::monotone, MomentumAdvection::upwind5, false, 0.04, 30.0},
                      LapCase{ThetaAdvection::upwind5, MomentumAdvection::centred, true, 0.015, 30.0},
                      LapCase{ThetaAdvection::monotone, MomentumAdvection::upwind5, true, 0.04, 30.0}),
    [](const auto& info) {
      return std::string(theta_name(info.param.theta)) + (info.param.anelastic ? "Anelastic" : "Compressible");
    });

// ---- periodic ghost columns ----------------------------------------------------------

struct WrapCase {
  const char* name;
  bool anelastic, decomposition, rotation;
  MomentumAdvection momentum;
};

class PeriodicSides : public ::testing::TestWithParam<WrapCase> {};

// After every step of a warm bubble in a wind, column 1 of every field is
// column nx-1 and column nx is column 2, at every level and time level.
TEST_P(PeriodicSides, EveryFieldWrapsAtEveryStep) {
  const WrapCase c = GetParam();
  StateFixture f([&](ModelState& s) {
    s.schemes.lateral = periodic;
    s.schemes.advect_momentum = static_cast<int>(c.momentum);
    s.comp.ianelastic = c.anelastic ? 1 : 0;
    s.blktr.ipressure = c.decomposition ? 1 : 0;
    if (c.rotation) s.schemes.fcor = 1.0e-4f;
    s.base.usurf = 8.0f;
    s.base.shear1 = 0.002f;
    s.thermal_case = {1, 3.0f, 6000.0f, 2000.0f, 2500.0f, 6000.0f, 1};
  });
  ModelState& s = f.s;
  const int nx = 30, nz = 20;
  f.grid(nx, nz, 1000.0f, 250.0f, 1.0f);
  f.base_state();
  start_cases(s);
  start_pressure(s);
  ASSERT_EQ(s.vwind.ivflag, c.rotation ? 1 : 0);
  std::vector<std::pair<const char*, const Field2D*>> fields = {
      {"u_now", &s.uwind.u_now},   {"u_past", &s.uwind.u_past}, {"w_now", &s.wwind.w_now},
      {"w_past", &s.wwind.w_past}, {"th_now", &s.ptemp.th_now}, {"th_past", &s.ptemp.th_past},
      {"pi_now", &s.piprt.pi_now}};
  if (!c.anelastic) fields.push_back({"pi_past", &s.piprt.pi_past});
  if (c.rotation) fields.push_back({"v_now", &s.vwind.v_now});
  if (c.decomposition || c.anelastic) {
    fields.push_back({"ptot", &s.blktr.ptot});
    fields.push_back({"dudtt", &s.accel.dudtt});
    fields.push_back({"dwdtt", &s.accel.dwdtt});
  }
  for (int step = 1; step <= 30; ++step) {
    run_steps(s, 1);
    for (const auto& [name, field] : fields)
      for (int k = 1; k <= nz; ++k) {
        ASSERT_EQ((*field)(1, k), (*field)(nx - 1, k)) << name << " level " << k << " step " << step;
        ASSERT_EQ((*field)(nx, k), (*field)(2, k)) << name << " level " << k << " step " << step;
      }
  }
  // The bubble has moved and the flow is not trivial.
  EXPECT_NE(s.wwind.w_now(10, 10), 0.0f);
  if (c.rotation) EXPECT_NE(s.vwind.v_now(10, 10), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    BothModels, PeriodicSides,
    ::testing::Values(WrapCase{"Compressible", false, false, false, MomentumAdvection::centred},
                      WrapCase{"CompressibleUpwindRotating", false, false, true, MomentumAdvection::upwind5},
                      WrapCase{"CompressibleDecomposition", false, true, false, MomentumAdvection::upwind5},
                      WrapCase{"Anelastic", true, false, false, MomentumAdvection::centred},
                      WrapCase{"AnelasticUpwindDecomposition", true, true, false, MomentumAdvection::upwind5}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- no new extrema ---------------------------------------------------------------

struct ExtremaCase {
  ThetaAdvection theta;
  bool anelastic;
};

class ColdBubble : public ::testing::TestWithParam<ExtremaCase> {};

// A cold bubble falling in a neutral atmosphere (a small Straka density
// current, open sides): with the monotone advection theta' never goes below
// its initial minimum nor above its initial 0, at any step; the centred and
// the upwind-biased advection overshoot on this grid.
TEST_P(ColdBubble, MonotoneAdvectionMakesNoNewExtrema) {
  const ExtremaCase c = GetParam();
  StateFixture f([&](ModelState& s) {
    s.schemes.advect_theta = static_cast<int>(c.theta);
    s.schemes.advect_momentum = static_cast<int>(MomentumAdvection::upwind5);
    s.comp.ianelastic = c.anelastic ? 1 : 0;
    s.sound.csnd = 340.0f;
    s.difus = {75.0f, 75.0f, 0.005f};
    s.thermal_case = {1, -16.62f, 4000.0f, 2000.0f, 3000.0f, 4000.0f, 1};
  });
  ModelState& s = f.s;
  const int nx = 70, nz = 34;
  f.grid(nx, nz, 200.0f, 200.0f, 0.125f);
  s.grids.timend = 1.0e6f;
  s.base.bvpbl2 = s.base.bvtropo2 = s.base.bvstrat2 = 0.0f;
  s.base.psurf = 100000.0f;
  f.base_state();
  start_cases(s);
  start_pressure(s);
  const auto extremes = [&] {
    float lo = 0.0f, hi = 0.0f;
    for (int k = 2; k <= nz - 1; ++k)
      for (int i = 2; i <= nx - 1; ++i) {
        lo = std::min(lo, s.ptemp.th_now(i, k));
        hi = std::max(hi, s.ptemp.th_now(i, k));
      }
    return std::pair{lo, hi};
  };
  const float initial = extremes().first;
  float lowest = initial, highest = 0.0f;
  for (int step = 0; step < 2400; ++step) {  // 300 s
    run_steps(s, 1);
    const auto [lo, hi] = extremes();
    lowest = std::min(lowest, lo);
    highest = std::max(highest, hi);
  }
  // A few roundings of the limited fluxes.
  const float rounding = 4e-6f * std::fabs(initial);
  if (c.theta == ThetaAdvection::monotone) {
    EXPECT_GE(lowest, initial - rounding);
    EXPECT_LE(highest, rounding);
  } else {
    EXPECT_GT(highest, 0.01f) << "no overshoot to show on this grid";
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothModels, ColdBubble,
    ::testing::Values(ExtremaCase{ThetaAdvection::monotone, false}, ExtremaCase{ThetaAdvection::monotone, true},
                      ExtremaCase{ThetaAdvection::upwind5, false}, ExtremaCase{ThetaAdvection::centred, false}),
    [](const auto& info) {
      return std::string(theta_name(info.param.theta)) + (info.param.anelastic ? "Anelastic" : "Compressible");
    });

// ---- the absorbing layer ------------------------------------------------------------

// The rates rise as sin^2 from the layer's inner edge to 1/damp_time at the
// lid and at the sides, and are 0 outside the layer.
TEST(AbsorbingLayer, ProfileIsSineSquaredToTheInverseTimeAtTheLidAndTheSides) {
  StateFixture f([](ModelState& s) {
    s.schemes.damp_depth = 2000.0f;
    s.schemes.damp_width = 5000.0f;
    s.schemes.damp_time = 200.0f;
  });
  f.grid(41, 22, 1000.0f, 250.0f);
  f.base_state();
  set_absorbing_layer(f.s);
  const AbsorbingLayer& a = f.s.absorbing;
  ASSERT_TRUE(a.on);
  const float lid = 20 * 250.0f, bottom = lid - 2000.0f;
  for (int k = 2; k <= 22; ++k) {
    const float z = (k - 2) * 250.0f;  // w level k
    const float expected = z <= bottom ? 0.0f : std::pow(std::sin(1.5707964f * (z - bottom) / 2000.0f), 2.0f) / 200.0f;
    EXPECT_NEAR(a.w_level[k], expected, 1e-7f) << k;
  }
  EXPECT_NEAR(a.w_level[22], 1.0f / 200.0f, 1e-8f);
  EXPECT_EQ(a.scalar_level[2], 0.0f);
  // Faces 2 and nx are the sides; the middle is outside the side layers.
  EXPECT_NEAR(a.face[2], 1.0f / 200.0f, 1e-8f);
  EXPECT_NEAR(a.face[41], 1.0f / 200.0f, 1e-8f);
  EXPECT_NEAR(a.face[4], std::pow(std::sin(1.5707964f * 3000.0f / 5000.0f), 2.0f) / 200.0f, 1e-7f);
  EXPECT_EQ(a.face[21], 0.0f);
  EXPECT_EQ(a.centre[21], 0.0f);
}

// A layer deeper than the domain damps a uniform theta' and u' at every
// level (of a periodic domain, where they stay uniform) by its own rate r: by the law of the explicit past-level term
// in leapfrog, f(n+1) = f(n-1) (1 - 2 r dt) with the time filter (a forward step first), which is exp(-r t) to first
// order in r dt.
TEST(AbsorbingLayer, DampsAUniformPerturbationByItsEFoldingLaw) {
  for (const bool anelastic_model : {false, true}) {
    SCOPED_TRACE(anelastic_model ? "anelastic" : "compressible");
    StateFixture f([&](ModelState& s) {
      s.schemes.damp_depth = 1.0e5f;
      s.schemes.damp_time = 100.0f;
      s.schemes.lateral = periodic;
      s.comp.ianelastic = anelastic_model ? 1 : 0;
      s.difus = {0.0f, 0.0f, 0.005f};
      s.base.usurf = 5.0f;  // u' decays toward the base wind, not toward rest
    });
    ModelState& s = f.s;
    const int nx = 16, nz = 12, steps = 200;
    f.grid(nx, nz, 1000.0f, 250.0f, 1.0f);
    f.base_state();
    start_cases(s);
    start_pressure(s);
    s.constants.g = 0.0f;
    for (Field2D* th : {&s.ptemp.th_now, &s.ptemp.th_past})
      for (int k = 1; k <= nz; ++k)
        for (int i = 1; i <= nx; ++i) (*th)(i, k) = 1.0f;
    for (Field2D* u : {&s.uwind.u_now, &s.uwind.u_past})
      for (int k = 1; k <= nz; ++k)
        for (int i = 1; i <= nx; ++i) (*u)(i, k) = s.base.uinit[k] + 2.0f;
    run_steps(s, steps);
    for (int k = 2; k <= nz - 1; ++k) {
      const double r = s.absorbing.scalar_level[k], eps = 0.005;
      double past = 1.0, now = 1.0;
      for (int n = 1; n <= steps; ++n) {
        const double d2t = n == 1 ? 1.0 : 2.0;
        const double next = past - d2t * r * past;
        past = now + eps * (next - 2.0 * now + past);
        now = next;
      }
      EXPECT_NEAR(s.ptemp.th_now(8, k), now, 1e-5 * now) << "theta' level " << k;
      EXPECT_NEAR(s.uwind.u_now(8, k) - s.base.uinit[k], 2.0 * now, 2e-5) << "u' level " << k;
      EXPECT_NEAR(now, std::exp(-r * steps), 0.025 * now);
    }
  }
}

// ---- the full theta in the pressure gradient --------------------------------------

// One compressible step from a pressure gradient in a uniformly warm
// atmosphere: the full theta's u and w take (theta0 + theta') cp grad pi',
// the base one theta0 cp grad pi'.
TEST(FullThetaGradient, AddsTheThetaPerturbationToTheGradientTerms) {
  float du[2], dw[2];
  for (int full = 0; full <= 1; ++full) {
    StateFixture f([&](ModelState& s) { s.schemes.pgf_theta = full; });
    ModelState& s = f.s;
    const int nx = 16, nz = 12;
    f.grid(nx, nz, 1000.0f, 250.0f, 1.0f);
    f.base_state();
    for (Field2D* th : {&s.ptemp.th_now, &s.ptemp.th_past})
      for (int k = 1; k <= nz; ++k)
        for (int i = 1; i <= nx; ++i) (*th)(i, k) = 10.0f;
    for (Field2D* pi : {&s.piprt.pi_now, &s.piprt.pi_past})
      for (int k = 1; k <= nz; ++k)
        for (int i = 1; i <= nx; ++i) (*pi)(i, k) = 1.0e-5f * static_cast<float>(i + 2 * k);
    s.difus = {0.0f, 0.0f, 0.0f};
    s.constants.g = 0.0f;
    start_cases(s);
    run_steps(s, 1);
    du[full] = s.uwind.u_now(8, 6) - s.base.uinit[6];
    dw[full] = s.wwind.w_now(8, 6);
    if (full == 1) {
      const float theta0 = s.base.tinit[6], theta0_w = 0.5f * (s.base.tinit[6] + s.base.tinit[5]);
      EXPECT_NEAR(du[1] / du[0], (theta0 + 10.0f) / theta0, 1e-4f);
      EXPECT_NEAR(dw[1] / dw[0], (theta0_w + 10.0f) / theta0_w, 1e-4f);
    }
  }
}

// ---- the decomposition with the upwind-biased momentum ----------------------------

// The anelastic step's pressure and the sum of its buoyancy and dynamic
// parts agree while the past wind is at rest: the dynamic part takes the
// step's own advection.
TEST(UpwindMomentum, DecompositionAddsUpToTheAnelasticPressure) {
  StateFixture f([](ModelState& s) {
    s.comp.ianelastic = 1;
    s.blktr.ipressure = 1;
    s.schemes.advect_momentum = static_cast<int>(MomentumAdvection::upwind5);
    s.schemes.advect_theta = static_cast<int>(ThetaAdvection::upwind5);
    s.base.usurf = 5.0f;
    s.base.shear1 = 0.003f;
    s.thermal_case = {1, 3.0f, 8000.0f, 3000.0f, 3000.0f, -1.0f, 1};
  });
  ModelState& s = f.s;
  const int nx = 41, nz = 30;
  f.grid(nx, nz);
  f.base_state();
  start_cases(s);
  start_pressure(s);
  // The first step's past wind is the base wind, non-divergent.
  run_steps(s, 1);
  float scale = 0.0f;
  for (int k = 2; k <= nz - 1; ++k)
    for (int i = 2; i <= nx - 1; ++i) scale = std::max(scale, std::fabs(s.piprt.pi_now(i, k)));
  ASSERT_GT(scale, 0.0f);
  for (int k = 2; k <= nz - 1; ++k)
    for (int i = 2; i <= nx - 1; ++i)
      EXPECT_NEAR(s.piprt.pi_now(i, k), s.blktr.ptot(i, k), 1e-4f * scale) << i << "," << k;
}

// One step from the same sheared state: the upwind-biased scheme's new u (the
// compressible step) or u tendency (the anelastic one) is the centred one
// plus the departure the scheme's own routine gives, and so is w's.
TEST(UpwindMomentum, StepTakesTheCentredTendencyPlusTheDeparture) {
  for (const bool anelastic_model : {false, true}) {
    SCOPED_TRACE(anelastic_model ? "anelastic" : "compressible");
    const auto make = [&](MomentumAdvection scheme) {
      auto f = std::make_unique<StateFixture>([&](ModelState& s) {
        s.comp.ianelastic = anelastic_model ? 1 : 0;
        s.schemes.advect_momentum = static_cast<int>(scheme);
        s.base.usurf = 4.0f;
        s.base.shear1 = 0.004f;
        s.thermal_case = {1, 3.0f, 5000.0f, 2000.0f, 2500.0f, -1.0f, 1};
      });
      f->grid(41, 24);
      f->base_state();
      start_cases(f->s);
      start_pressure(f->s);
      run_steps(f->s, 3);  // a flow with w
      return f;
    };
    auto centred = make(MomentumAdvection::centred);
    auto upwind = make(MomentumAdvection::centred);
    upwind->s.schemes.advect_momentum = static_cast<int>(MomentumAdvection::upwind5);
    start_schemes(upwind->s);  // the option's work rows
    ModelState& s = upwind->s;
    std::vector<std::vector<float>> u_rate(s.dsize.nz + 1,
                                           std::vector<float>(static_cast<std::size_t>(s.layout.stride) + 4, 0.0f));
    std::vector<std::vector<float>> w_rate = u_rate;
    for (int k = 2; k <= s.dsize.nz - 1; ++k) u_upwind_rate(s, k, u_rate[k].data());
    for (int k = 3; k <= s.dsize.nz - 1; ++k) w_upwind_rate(s, k, w_rate[k].data());
    const float d2t = s.grids.d2t;
    run_steps(centred->s, 1);
    run_steps(s, 1);
    double largest = 0.0;
    for (int k = 3; k <= s.dsize.nz - 1; ++k)
      for (int i = 3; i <= s.dsize.nx - 1; ++i) {
        largest = std::max(largest, std::fabs(static_cast<double>(u_rate[k][i])));
        if (anelastic_model) {
          EXPECT_NEAR(s.blktr.advu(i, k), centred->s.blktr.advu(i, k) + u_rate[k][i], 1e-6f) << i << "," << k;
          EXPECT_NEAR(s.blktr.advw(i, k), centred->s.blktr.advw(i, k) + w_rate[k][i], 1e-6f) << i << "," << k;
        } else {
          // u_past now holds the filtered level: compare the new levels.
          EXPECT_NEAR(s.uwind.u_now(i, k), centred->s.uwind.u_now(i, k) + d2t * u_rate[k][i], 2e-6f) << i << "," << k;
          EXPECT_NEAR(s.wwind.w_now(i, k), centred->s.wwind.w_now(i, k) + d2t * w_rate[k][i], 2e-6f) << i << "," << k;
        }
      }
    EXPECT_GT(largest, 1e-5) << "no departure to show";
  }
}

}  // namespace
}  // namespace kosa::test
