// The run's step count and clock: n dt over timend/dt steps, the same as a
// running sum of dt wherever that sum is exact, and reaching timend where it
// is not.
#include "control/run_plan.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "control/time_loop.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

// The steps a running sum of dt in single precision takes before it passes
// timend, and whether its times equal n dt all the way.
struct SummedClock {
  int steps = 0;
  bool equal_to_n_dt = true;
};

SummedClock summed(float dt, float timend) {
  SummedClock c;
  float time = 0.0f;
  for (;;) {
    time = time + dt;
    if (time > timend) return c;
    ++c.steps;
    if (time != time_of_step(c.steps, dt)) c.equal_to_n_dt = false;
  }
}

TEST(RunPlan, WhereSumsOfDtAreExactTheStepsAndTimesAreTheSame) {
  const struct {
    float dt, timend;
  } cases[] = {{1.0f, 7200.0f}, {2.0f, 10.0f},  {2.0f, 11.0f}, {0.5f, 3600.0f},  {0.25f, 900.0f},
               {0.125f, 60.0f}, {3.0f, 100.0f}, {4.0f, 2.0f},  {1.0f, 86400.0f}, {0.5f, 7200.5f}};
  for (const auto& c : cases) {
    Grids g{};
    g.dt = c.dt;
    g.timend = c.timend;
    const SummedClock sum = summed(c.dt, c.timend);
    EXPECT_EQ(steps_of_run(g), sum.steps) << c.dt << " " << c.timend;
    EXPECT_TRUE(sum.equal_to_n_dt) << c.dt << " " << c.timend;
  }
}

TEST(RunPlan, AWholeMultipleOfDtIsReachedWhereASumFallsShort) {
  const struct {
    float dt, timend;
    int steps;
    float last;
  } cases[] = {{0.2f, 900.0f, 4500, 900.0f}, {0.1f, 86400.0f, 864000, 86400.0f}, {0.1f, 1.0f, 10, 1.0f}};
  for (const auto& c : cases) {
    Grids g{};
    g.dt = c.dt;
    g.timend = c.timend;
    EXPECT_EQ(steps_of_run(g), c.steps);
    EXPECT_EQ(time_of_step(c.steps, c.dt), c.last);
    EXPECT_LT(summed(c.dt, c.timend).steps, c.steps) << "the sum of dt would not get there";
  }
}

TEST(RunPlan, StepsAreCountedLikeNplotAndNeverNegative) {
  Grids g{};
  g.dt = 3.0f;
  g.plot = 100.0f;
  g.timend = 100.0f;
  EXPECT_EQ(steps_between_outputs(g), 33);
  EXPECT_EQ(steps_of_run(g), 33);
  g.timend = -5.0f;
  EXPECT_EQ(steps_of_run(g), 0);
  g.dt = 1e-30f;
  g.timend = 1.0f;
  EXPECT_EQ(steps_of_run(g), INT_MAX) << "what the configuration refuses";
}

// begin_step on a fresh state: steps 1, 2, ... at n dt, and no step past the run's last.
TEST(RunPlan, BeginStepCountsTheStepsAndStopsAfterTheLast) {
  test::StateFixture f;
  ModelState& s = f.s;
  s.grids.dt = 0.2f;
  s.grids.timend = 1.0f;
  for (int n = 1; n <= 5; ++n) {
    ASSERT_TRUE(begin_step(s));
    EXPECT_EQ(s.grids.nstep, n);
    EXPECT_EQ(s.grids.time, static_cast<float>(n) * 0.2f);
    end_step(s);
  }
  EXPECT_FALSE(begin_step(s));
  EXPECT_EQ(s.grids.nstep, 5);
  EXPECT_EQ(s.grids.time, 1.0f);
}

TEST(RunPlan, TheLargestStableTimeStepOfTheDefaultGrid) {
  test::StateFixture f;
  // 2 csnd sqrt(1/dx^2 + 1/dz^2) + 4 (dkx/dx^2 + dkz/dz^2), per second.
  const float bound =
      2.0f * 50.0f * std::sqrt(1.0f / 1.0e6f + 1.0f / 62500.0f) + 4.0f * (500.0f / 1.0e6f + 100.0f / 62500.0f);
  EXPECT_EQ(largest_stable_dt(f.s), 1.0f / bound);
  EXPECT_GT(largest_stable_dt(f.s), 2.3f);
  EXPECT_LT(largest_stable_dt(f.s), 2.4f);
}

}  // namespace
}  // namespace kosa
