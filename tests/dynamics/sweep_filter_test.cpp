// The time filter inside the sweep by levels: the bits of the filter after the equations, on the big grids.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/time_loop.h"
#include "dynamics/dynamics.h"
#include "dynamics/time_loop.h"
#include "solver/pressure_operator.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

// Every level of every field, and what the decomposition writes, for a
// bit-for-bit comparison of two states.
std::vector<const Field2D*> compared_fields(const ModelState& s) {
  return {&s.uwind.u_next, &s.uwind.u_now,   &s.uwind.u_past,  &s.vwind.v_next, &s.vwind.v_now,
          &s.vwind.v_past, &s.wwind.w_next,  &s.wwind.w_now,   &s.wwind.w_past, &s.ptemp.th_next,
          &s.ptemp.th_now, &s.ptemp.th_past, &s.piprt.pi_next, &s.piprt.pi_now, &s.piprt.pi_past,
          &s.blktr.ptot,   &s.blktr.pdyn,    &s.blktr.pbyc,    &s.accel.dudtt,  &s.accel.dwdtt};
}

struct Case {
  std::string name;
  int nx, nz;
  bool in_the_sweep;  // whether the step filters inside its sweep here
  bool linear, rotating;
  bool zone_moves;                            // the cooling zone's edge moves in the step compared
  std::function<void(ModelState&)> namelist;  // the values a namelist would set
  std::function<void(ModelState&)> init;      // after the cases' own start-up
};

// In a base wind, so that the top levels, which nothing else reaches within
// the few steps, hold values the filter changes.
void warm_bubble(ModelState& s) {
  s.thermal_case = {1, 2.0f, 50000.0f, 1000.0f, 1000.0f};
  s.base.usurf = 2.0f;
}

// The default run's case: the linearised sea breeze with rotation at 60 degrees.
void seabreeze(ModelState& s) {
  s.seabreeze_case.iseabreeze = 1;
  s.seabreeze_case.sb_period = 0.01f;  // a fast cycle, so that sb_fac is well away from 0
  s.seabreeze_case.sb_ampl = 0.01f;
}

// Linear only with the sea breeze; no rotation on the equator.
void seabreeze_without_rotation(ModelState& s) {
  seabreeze(s);
  s.seabreeze_case.sb_latitude = 0.0f;
}

void nonlinear_seabreeze(ModelState& s) {
  seabreeze(s);
  s.seabreeze_case.sb_linear = 0.0f;
  s.base.usurf = 3.0f;
}

// A zone that tracks from the second step on (time > cz_coolrate/3), with a
// cold pool at the ground well right of its edge (column 301), so that the
// pool's gust front pulls the edge along in every step, the compared one too.
void tracked_cooling_zone(ModelState& s) {
  s.coolzone_case.icoolzone = 1;
  s.coolzone_case.cz_coolrate = 3.0f;
}

void cold_pool(ModelState& s) {
  for (int k = 1; k <= 3; ++k) {
    for (int i = 350; i <= 380; ++i) s.ptemp.th_now(i, k) = s.ptemp.th_past(i, k) = -3.0f;
  }
}

void with_decomposition(ModelState& s) {
  warm_bubble(s);
  s.blktr.ipressure = 1;
}

void solver(ModelState& s) { ASSERT_EQ(initialise_pressure_solver(s), 0); }

void nothing_more(ModelState&) {}

class SweepFilter : public ::testing::TestWithParam<Case> {};

// One step of the program's own leapfrog, with the filter inside the sweep,
// against the same step with the filter after its equations: every element
// of every level of the fields the same to the bit, and the cooling
// zone and the console the same too.
TEST_P(SweepFilter, GivesTheBitsOfTheFilterAfterTheEquations) {
  const Case& c = GetParam();
  // Two states built alike, with a few steps behind them, so that their three
  // levels differ everywhere.
  const auto make = [&c] {
    auto f = std::make_unique<test::StateFixture>(c.namelist);
    f->grid(c.nx, c.nz);
    f->s.difus.eps = 0.1f;
    f->base_state();
    start_cases(f->s);
    c.init(f->s);
    test::run_steps(f->s, 6);
    f->take_output();
    return f;
  };
  auto in_sweep_fixture = make(), after_fixture = make();
  ModelState& s = in_sweep_fixture->s;
  ModelState& after = after_fixture->s;
  ASSERT_EQ(s.model.linear == 1, c.linear);
  ASSERT_EQ(s.vwind.ivflag == 1, c.rotating);
  EXPECT_EQ(filters_in_the_sweep(s), c.in_the_sweep);
  const int icoolr_before = s.coolzone_case.icoolr;
  ASSERT_TRUE(begin_step(s));
  ASSERT_TRUE(begin_step(after));
  leapfrog(s);
  leapfrog(after, FilterPlacement::after_the_equations);
  const auto in_sweep = compared_fields(s), after_equations = compared_fields(after);
  for (std::size_t l = 0; l < in_sweep.size(); ++l) {
    ASSERT_EQ(std::memcmp(in_sweep[l]->values().data(), after_equations[l]->values().data(),
                          in_sweep[l]->values().size_bytes()),
              0)
        << "compared field " << l;
  }
  EXPECT_EQ(s.coolzone_case.icooll, after.coolzone_case.icooll);
  EXPECT_EQ(s.coolzone_case.icoolr, after.coolzone_case.icoolr);
  EXPECT_EQ(s.coolzone_case.igf, after.coolzone_case.igf);
  EXPECT_EQ(s.coolzone_case.icoolr != icoolr_before, c.zone_moves);
  EXPECT_EQ(in_sweep_fixture->take_output(), after_fixture->take_output());
}

INSTANTIATE_TEST_SUITE_P(
    Grids, SweepFilter,
    ::testing::Values(
        Case{"ThermalNonlinear201x122", 201, 122, true, false, false, false, warm_bubble, nothing_more},
        Case{"ThermalNonlinearFullCapacity", 503, 122, true, false, false, false, warm_bubble, nothing_more},
        Case{"SeaBreezeLinearFullCapacity", 503, 122, true, true, false, false, seabreeze_without_rotation,
             nothing_more},
        Case{"SeaBreezeLinearRotating201x122", 201, 122, true, true, true, false, seabreeze, nothing_more},
        Case{"SeaBreezeLinearRotatingFullCapacity", 503, 122, true, true, true, false, seabreeze, nothing_more},
        Case{"SeaBreezeNonlinearRotatingFullCapacity", 503, 122, true, false, true, false, nonlinear_seabreeze,
             nothing_more},
        Case{"CoolingZoneTracked", 503, 40, true, false, false, true, tracked_cooling_zone, cold_pool},
        // Few levels for the full width to sweep them.
        Case{"FewLevels", 503, 35, true, false, false, false, warm_bubble, nothing_more},
        Case{"WithDecomposition", 503, 35, false, false, false, false, with_decomposition, solver},
        Case{"EachFieldInTurn", 101, 84, false, false, false, false, warm_bubble, nothing_more}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kosa
