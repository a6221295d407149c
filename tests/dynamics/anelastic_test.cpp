// The anelastic step: a resting atmosphere stays at rest, the new wind is
// non-divergent, the stops, and a warm bubble rises as in the compressible model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "control/time_loop.h"
#include "dynamics/dynamics.h"
#include "dynamics/time_loop.h"
#include "forcing/cases.h"
#include "io/stop.h"
#include "solver/pressure_operator.h"
#include "state/boundary.h"
#include "support/state_fixture.h"

namespace kosa::test {
namespace {

struct AnelasticFixture : ::testing::Test {
  StateFixture f;
  ModelState& s = f.s;

  // Start-up as the main program does it: base state, the cases, the
  // operator and the solver, the initial pressure field (no output files).
  void start(int nx, int nz, bool warm_bubble) {
    f.grid(nx, nz);
    s.comp.ianelastic = 1;
    f.base_state();
    if (warm_bubble) {
      s.thermal_case = {1, 3.0f, 8000.0f, 4000.0f, 3000.0f};
      start_cases(s);
    }
    start_pressure(s);
    ASSERT_NE(f.take_output().find(" blktri initial ier = 0 "), std::string::npos);
  }

  static float largest(const ModelState& s, const Field2D& p) {
    float m = 0.0f;
    for (int k = 1; k <= s.dsize.nz; ++k)
      for (int i = 1; i <= s.dsize.nx; ++i) m = std::max(m, std::fabs(p(i, k)));
    return m;
  }
};

TEST_F(AnelasticFixture, RestingAtmosphereIsUnchangedByTheStep) {
  s.base.usurf = 5.0f;  // a uniform wind, no forcing
  start(31, 22, false);
  run_steps(s, 3);
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  for (int k = 1; k <= nz; ++k)
    for (int i = 2; i <= nx; ++i) ASSERT_EQ(s.uwind.u_now(i, k), s.base.uinit[k]) << i << "," << k;
  const Blktr& b = s.blktr;
  const Accel& a = s.accel;
  for (const Field2D* field :
       std::initializer_list<const Field2D*>{&s.wwind.w_now, &s.ptemp.th_now, &s.piprt.pi_now, &b.pbyc, &b.pdyn,
                                             &b.ptot, &a.dudtd, &a.dudtb, &a.dudtt, &a.dwdtd, &a.dwdtb, &a.dwdtt})
    EXPECT_EQ(largest(s, *field), 0.0f);
}

// The buoyancy and dynamic solves and their accelerations only run when they
// are written out (ipressure = 1): the prognostic fields come out the same to
// the bit either way, and without the decomposition its fields keep what they
// held.
TEST(AnelasticDecomposition, OnlyWithIpressureAndWithoutEffectOnThePrognosticFields) {
  StateFixture with, without;
  for (StateFixture* f : {&with, &without}) {
    f->grid(41, 30);
    f->s.comp.ianelastic = 1;
    f->s.blktr.ipressure = f == &with ? 1 : 0;
    f->base_state();
    f->s.thermal_case = {1, 3.0f, 8000.0f, 4000.0f, 3000.0f};
    start_cases(f->s);
    start_pressure(f->s);
    f->take_output();
  }
  constexpr float sentinel = 7.0f;
  for (Field2D* field : {&without.s.blktr.pbyc, &without.s.blktr.pdyn, &without.s.accel.dudtb, &without.s.accel.dwdtt})
    for (float& x : field->values()) x = sentinel;
  run_steps(with.s, 4);
  run_steps(without.s, 4);
  const auto same = [](const Field2D& a, const Field2D& b) { return std::ranges::equal(a.values(), b.values()); };
  EXPECT_TRUE(same(with.s.uwind.u_now, without.s.uwind.u_now));
  EXPECT_TRUE(same(with.s.wwind.w_now, without.s.wwind.w_now));
  EXPECT_TRUE(same(with.s.ptemp.th_now, without.s.ptemp.th_now));
  EXPECT_TRUE(same(with.s.piprt.pi_now, without.s.piprt.pi_now));
  EXPECT_TRUE(same(with.s.uwind.u_past, without.s.uwind.u_past));
  EXPECT_NE(with.s.blktr.pbyc(10, 5), 0.0f);
  EXPECT_NE(with.s.accel.dwdtb(20, 8), 0.0f);
  for (const Field2D* field :
       {&without.s.blktr.pbyc, &without.s.blktr.pdyn, &without.s.accel.dudtb, &without.s.accel.dwdtt})
    EXPECT_TRUE(std::all_of(field->values().begin(), field->values().end(), [](float x) { return x == sentinel; }));
}

TEST_F(AnelasticFixture, AnelasticStepLeavesWindNonDivergent) {
  // Lateral faces that let nothing through (cstar = 0 with the air at rest
  // there), so that every right-hand side is consistent and the constraint
  // can hold exactly.
  s.constants.cstar = 0.0f;
  start(61, 40, true);
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const Base& base = s.base;
  for (int step = 1; step <= 20; ++step) {
    run_steps(s, 1);
    SCOPED_TRACE("step " + std::to_string(step));
    // div(rho0 v)/rho0 of the new wind at every scalar point.  Its terms are
    // differences of neighbouring winds, and each wind is itself the small
    // remainder of a buoyancy that the pressure gradient mostly cancels, so
    // single precision resolves the divergence to some 1e-5 of the winds'
    // own size (the solves' residuals are ~1e-7).
    double worst = 0.0, terms = 0.0;
    for (int k = 2; k <= nz - 1; ++k)
      for (int i = 2; i <= nx - 1; ++i) {
        const double east = s.uwind.u_now(i + 1, k), west = s.uwind.u_now(i, k);
        const double top = static_cast<double>(base.row[k + 1]) * s.wwind.w_now(i, k + 1);
        const double bottom = static_cast<double>(base.row[k]) * s.wwind.w_now(i, k);
        const double dz_rou = static_cast<double>(s.grids.dz) * base.rou[k];
        const double dudx = (east - west) / s.grids.dx, dwdz = (top - bottom) / dz_rou;
        worst = std::max(worst, std::fabs(dudx + dwdz));
        terms = std::max(
            {terms, (std::fabs(east) + std::fabs(west)) / s.grids.dx, (std::fabs(top) + std::fabs(bottom)) / dz_rou});
      }
    ASSERT_GT(terms, 0.0);
    EXPECT_LT(worst, 3e-5 * terms);
    EXPECT_EQ(s.piprt.pi_now(2, 2), 0.0f);
    EXPECT_EQ(s.blktr.pbyc(2, 2), 0.0f);
    EXPECT_EQ(s.blktr.pdyn(2, 2), 0.0f);
    EXPECT_EQ(s.blktr.ptot(2, 2), 0.0f);
    if (step == 1) {
      // The past wind is at rest: the total solve and the sum of the parts agree.
      const float scale = largest(s, s.piprt.pi_now);
      ASSERT_GT(scale, 0.0f);
      for (int k = 2; k <= nz - 1; ++k)
        for (int i = 2; i <= nx - 1; ++i) EXPECT_NEAR(s.piprt.pi_now(i, k), s.blktr.ptot(i, k), 1e-5f * scale);
    }
  }
}

TEST_F(AnelasticFixture, StopsForLinearisedOrRotatingRunsBeforeAnyPrognosticFieldChanges) {
  struct {
    int linear, ivflag;
    const char* text;
  } const cases[] = {{1, 0, "no linear"}, {0, 1, "anelastic-not-set-up-for-V"}};
  start(21, 14, true);
  for (const auto& c : cases) {
    s.model.linear = c.linear;
    s.vwind.ivflag = c.ivflag;
    const std::vector<float> th(s.ptemp.th_now.values().begin(), s.ptemp.th_now.values().end());
    const std::vector<float> u_next(s.uwind.u_next.values().begin(), s.uwind.u_next.values().end());
    try {
      run_steps(s, 1);
      ADD_FAILURE() << "no stop for " << c.text;
    } catch (const Stop& stop) {
      EXPECT_EQ(stop.text, c.text);
    }
    EXPECT_TRUE(std::ranges::equal(th, s.ptemp.th_now.values()));
    EXPECT_TRUE(std::ranges::equal(u_next, s.uwind.u_next.values()));
    s.grids.d2t = s.grids.dt;
  }
}

// The warm core after a run of a warm bubble: the largest theta' and its level.
struct WarmCore {
  float thmax;
  int k;
};

WarmCore warm_bubble_after(float seconds, bool anelastic_model, float csnd = 50.0f, float dt = 1.0f) {
  StateFixture f([&](ModelState& s) {
    s.comp.ianelastic = anelastic_model ? 1 : 0;
    s.sound.csnd = csnd;
    s.grids.dt = dt;
    s.thermal_case.ithermal = 1;
  });
  ModelState& s = f.s;
  f.grid(101, 84, 1000.0f, 250.0f, dt);
  f.base_state();
  start_cases(s);
  start_pressure(s);
  const int steps = static_cast<int>(seconds / dt);
  run_steps(s, steps);
  WarmCore core{0.0f, 0};
  for (int k = 1; k <= s.dsize.nz; ++k)
    for (int i = 1; i <= s.dsize.nx; ++i)
      if (s.ptemp.th_now(i, k) > core.thmax) core = {s.ptemp.th_now(i, k), k};
  return core;
}

// Default grid and thermal (3 K, 8 km x 4 km at 3 km), 600 s.  With the
// default sound speed of 50 m/s the compressible model's warm core is 7 %
// weaker at 600 s; at the same level.
TEST(AnelasticModel, WarmBubbleRisesAsInTheCompressibleModel) {
  const WarmCore compressible = warm_bubble_after(600.0f, false);
  const WarmCore anelastic_run = warm_bubble_after(600.0f, true);
  const double difference = std::fabs(anelastic_run.thmax - compressible.thmax) / compressible.thmax;
  ::testing::Test::RecordProperty("thmax_compressible", std::to_string(compressible.thmax));
  ::testing::Test::RecordProperty("thmax_anelastic", std::to_string(anelastic_run.thmax));
  EXPECT_LT(difference, 0.1);
  EXPECT_EQ(anelastic_run.k, compressible.k);
  EXPECT_GT(anelastic_run.thmax, 0.25f * 3.0f) << "the core is still there";
}

// The anelastic model is the limit of infinitely fast sound: with sound at
// 300 m/s (and a step short enough for it) the compressible model's warm core
// after 600 s agrees with the anelastic one to 0.1 %.
TEST(AnelasticModel, CompressibleBubbleApproachesTheAnelasticOneAsSoundGetsFaster) {
  const WarmCore fast_sound = warm_bubble_after(600.0f, false, 300.0f, 0.25f);
  const WarmCore anelastic_run = warm_bubble_after(600.0f, true);
  EXPECT_LT(std::fabs(anelastic_run.thmax - fast_sound.thmax) / fast_sound.thmax, 0.005);
  EXPECT_EQ(anelastic_run.k, fast_sound.k);
}

}  // namespace
}  // namespace kosa::test
