// The cost per step of each numerical option against the centred model: the
// nonlinear thermal in a wind of 10 m/s of the compressible and the anelastic step at 101 x 84
// and 201 x 122, with each advection scheme, the absorbing layer, the full
// theta of the pressure gradient and periodic sides.  Ratios are meant to be
// taken between the lines of one sitting.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_grids.h"
#include "control/time_loop.h"
#include "dynamics/time_loop.h"
#include "support/state_fixture.h"

namespace {

using kosa::ModelState;
using kosa::test::StateFixture;

enum Option : int {
  centred,
  upwind5_theta,
  upwind5_momentum,
  upwind5_both,
  monotone,
  absorbing,
  full_gradient,
  periodic
};

std::unique_ptr<StateFixture> thermal_run(int nx, int nz, Option option, bool anelastic) {
  auto f = std::make_unique<StateFixture>([&](ModelState& s) {
    s.thermal_case.ithermal = 1;
    // In a wind: at rest, the winds outside the bubble are subnormal numbers
    // for most of the run, whose arithmetic, not the schemes, would be timed.
    s.base.usurf = 10.0f;
    s.comp.ianelastic = anelastic ? 1 : 0;
    kosa::Schemes& c = s.schemes;
    if (option == upwind5_theta || option == upwind5_both)
      c.advect_theta = static_cast<int>(kosa::ThetaAdvection::upwind5);
    if (option == upwind5_momentum || option == upwind5_both || option == monotone)
      c.advect_momentum = static_cast<int>(kosa::MomentumAdvection::upwind5);
    if (option == monotone) c.advect_theta = static_cast<int>(kosa::ThetaAdvection::monotone);
    if (option == absorbing) c.damp_depth = 5000.0f;
    if (option == full_gradient) c.pgf_theta = static_cast<int>(kosa::PressureGradientTheta::full);
    if (option == periodic) c.lateral = static_cast<int>(kosa::LateralBoundary::periodic);
  });
  f->grid(nx, nz);
  f->base_state();
  kosa::start_cases(f->s);
  kosa::start_pressure(f->s);
  f->take_output();
  return f;
}

// One iteration is one step of a run of 3600 steps at most (then it starts
// again, untimed).
template <Option O, bool Anelastic>
void BM_Scheme(benchmark::State& state) {
  const int nx = static_cast<int>(state.range(0)), nz = static_cast<int>(state.range(1));
  auto f = thermal_run(nx, nz, O, Anelastic);
  int steps = 0;
  for (auto _ : state) {
    if (steps == 3600) {
      state.PauseTiming();
      f = thermal_run(nx, nz, O, Anelastic);
      steps = 0;
      state.ResumeTiming();
    }
    kosa::test::run_steps(f->s, 1);
    ++steps;
  }
  kosa::bench::report_per_point(state, f->s, static_cast<double>(state.iterations()));
}

void grids(benchmark::internal::Benchmark* b) {
  b->ArgNames({"nx", "nz"});
  b->Args({101, 84});
  b->Args({201, 122});
}

BENCHMARK(BM_Scheme<centred, false>)->Name("Schemes/Compressible/centred")->Apply(grids);
BENCHMARK(BM_Scheme<upwind5_theta, false>)->Name("Schemes/Compressible/upwind5_theta")->Apply(grids);
BENCHMARK(BM_Scheme<upwind5_momentum, false>)->Name("Schemes/Compressible/upwind5_momentum")->Apply(grids);
BENCHMARK(BM_Scheme<upwind5_both, false>)->Name("Schemes/Compressible/upwind5_both")->Apply(grids);
BENCHMARK(BM_Scheme<monotone, false>)->Name("Schemes/Compressible/monotone_upwind5")->Apply(grids);
BENCHMARK(BM_Scheme<absorbing, false>)->Name("Schemes/Compressible/absorbing_layer")->Apply(grids);
BENCHMARK(BM_Scheme<full_gradient, false>)->Name("Schemes/Compressible/full_theta_gradient")->Apply(grids);
BENCHMARK(BM_Scheme<periodic, false>)->Name("Schemes/Compressible/periodic")->Apply(grids);
BENCHMARK(BM_Scheme<centred, true>)->Name("Schemes/Anelastic/centred")->Apply(grids);
BENCHMARK(BM_Scheme<upwind5_both, true>)->Name("Schemes/Anelastic/upwind5_both")->Apply(grids);
BENCHMARK(BM_Scheme<monotone, true>)->Name("Schemes/Anelastic/monotone_upwind5")->Apply(grids);
BENCHMARK(BM_Scheme<periodic, true>)->Name("Schemes/Anelastic/periodic")->Apply(grids);

}  // namespace
