// The steps on a team of threads: after a few steps every element of every
// field of the state the same to the bit as on the calling thread alone, for
// 2, 3, 4 and 7 threads, on the grids and cases that take the step's
// different paths.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "control/time_loop.h"
#include "dynamics/time_loop.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

struct Case {
  std::string name;
  int nx, nz;
  std::function<void(ModelState&)> namelist;  // the values a namelist would set
};

void warm_bubble(ModelState& s) {
  s.thermal_case = {1, 2.0f, 5000.0f, 1000.0f, 1000.0f};
  s.base.usurf = 2.0f;
}
void seabreeze_rotating(ModelState& s) {
  s.seabreeze_case.iseabreeze = 1;
  s.seabreeze_case.sb_period = 0.01f;
  s.seabreeze_case.sb_ampl = 0.01f;
}
void nonlinear_seabreeze(ModelState& s) {
  seabreeze_rotating(s);
  s.seabreeze_case.sb_linear = 0.0f;
  s.base.usurf = 3.0f;
}
void momentum_and_heat_sources(ModelState& s) {
  warm_bubble(s);
  s.strfcn_case.istrfcn = 1;
  s.heatsrc_case.ihsrc = 1;
}
void cooling_zone_and_surface_flux(ModelState& s) {
  s.coolzone_case.icoolzone = 1;
  s.coolzone_case.cz_coolrate = 3.0f;
  s.heatflux_case.ishflux = 1;
}
void decomposition(ModelState& s) {
  warm_bubble(s);
  s.blktr.ipressure = 1;
}
void anelastic(ModelState& s) {
  warm_bubble(s);
  s.comp.ianelastic = 1;
}
void anelastic_decomposition(ModelState& s) {
  anelastic(s);
  s.blktr.ipressure = 1;
}

// The numerical options: the upwind-biased and the monotone advection, the
// absorbing layer, the full theta of the pressure gradient, periodic sides.
void upwind(ModelState& s) {
  warm_bubble(s);
  s.schemes.advect_theta = static_cast<int>(ThetaAdvection::upwind5);
  s.schemes.advect_momentum = static_cast<int>(MomentumAdvection::upwind5);
}
void monotone(ModelState& s) {
  upwind(s);
  s.schemes.advect_theta = static_cast<int>(ThetaAdvection::monotone);
}
void periodic_layer_full_gradient(ModelState& s) {
  upwind(s);
  s.schemes.lateral = static_cast<int>(LateralBoundary::periodic);
  s.schemes.damp_depth = 5000.0f;
  s.schemes.damp_width = 8000.0f;
  s.schemes.pgf_theta = static_cast<int>(PressureGradientTheta::full);
  s.schemes.fcor = 1.0e-4f;
}
void anelastic_monotone_periodic(ModelState& s) {
  monotone(s);
  s.comp.ianelastic = 1;
  s.blktr.ipressure = 1;
  s.schemes.lateral = static_cast<int>(LateralBoundary::periodic);
  s.schemes.damp_depth = 3000.0f;
}

std::unique_ptr<test::StateFixture> run_on(const Case& c, int threads, int steps) {
  auto f = std::make_unique<test::StateFixture>(c.namelist);
  f->grid(c.nx, c.nz);
  f->s.difus.eps = 0.1f;
  f->base_state();
  start_cases(f->s);
  f->s.threads.team = std::make_unique<ThreadTeam>(threads);  // before the solver's start, which plans for it
  start_pressure(f->s);
  test::run_steps(f->s, steps);
  return f;
}

class ThreadedStep : public ::testing::TestWithParam<Case> {};

TEST_P(ThreadedStep, LeavesTheBitsOfTheStepOnOneThread) {
  const Case& c = GetParam();
  const auto one = run_on(c, 1, 5);
  const std::string console = one->take_output();
  const auto fields = state_fields(one->s);
  for (int threads : {2, 3, 4, 7}) {
    const auto many = run_on(c, threads, 5);
    const auto many_fields = state_fields(many->s);
    for (std::size_t l = 0; l < fields.size(); ++l)
      ASSERT_EQ(
          std::memcmp(fields[l]->values().data(), many_fields[l]->values().data(), fields[l]->values().size_bytes()), 0)
          << threads << " threads, state field " << l;
    EXPECT_EQ(many->s.coolzone_case.icoolr, one->s.coolzone_case.icoolr);
    EXPECT_EQ(many->take_output(), console);
  }
}

// 301 x 63 and the full width sweep all equations level by level, 61 x 27
// each equation in turn; 61 and 25 interior levels, which 2, 3, 4 and 7
// threads do not divide.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadedStep,
    ::testing::Values(Case{"ThermalSweptByLevels", 301, 63, warm_bubble},
                      Case{"ThermalEachFieldInTurn", 61, 27, warm_bubble},
                      Case{"SeaBreezeLinearRotating", 301, 63, seabreeze_rotating},
                      Case{"SeaBreezeNonlinearRotating", 61, 27, nonlinear_seabreeze},
                      Case{"MomentumAndHeatSources", 301, 63, momentum_and_heat_sources},
                      Case{"CoolingZoneAndSurfaceFlux", 503, 27, cooling_zone_and_surface_flux},
                      Case{"Decomposition", 301, 63, decomposition}, Case{"Anelastic", 301, 63, anelastic},
                      Case{"AnelasticFewLevels", 61, 5, anelastic},
                      Case{"AnelasticDecomposition", 61, 27, anelastic_decomposition},
                      Case{"UpwindSweptByLevels", 301, 63, upwind}, Case{"MonotoneEachFieldInTurn", 61, 27, monotone},
                      Case{"MonotoneSweptByLevels", 301, 63, monotone},
                      Case{"PeriodicLayerFullGradientRotating", 301, 63, periodic_layer_full_gradient},
                      Case{"AnelasticMonotonePeriodic", 61, 27, anelastic_monotone_periodic}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kosa
