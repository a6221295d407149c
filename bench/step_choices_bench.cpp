// The choices of the compressible step that were made by measurement, as
// pairs of benchmarks whose ratio is the measurement: where the time filter
// runs (inside the sweep by levels or as a pass after the equations), on the
// grids where the step sweeps by levels.  Compare the two rows of one grid
// from the same sitting.
#include <benchmark/benchmark.h>

#include <memory>

#include "control/time_loop.h"
#include "dynamics/dynamics.h"
#include "support/state_fixture.h"

namespace {

using kosa::FilterPlacement;
using kosa::ModelState;
using kosa::test::StateFixture;

std::unique_ptr<StateFixture> started(bool seabreeze, int nx, int nz) {
  auto f = std::make_unique<StateFixture>([seabreeze](ModelState& s) {
    if (seabreeze) {
      s.seabreeze_case.iseabreeze = 1;
    } else {
      s.thermal_case.ithermal = 1;
    }
  });
  f->grid(nx, nz);
  f->base_state();
  kosa::start_cases(f->s);
  f->take_output();
  return f;
}

// One step with the filter where `placement` puts it; restarted (untimed)
// every 3600 steps.  Arguments: sea breeze (1) or thermal (0), nx, nz.
template <FilterPlacement Placement>
void BM_FilterPlacement(benchmark::State& state) {
  const bool seabreeze = state.range(0) == 1;
  const int nx = static_cast<int>(state.range(1)), nz = static_cast<int>(state.range(2));
  auto f = started(seabreeze, nx, nz);
  int steps = 0;
  for (auto _ : state) {
    if (steps == 3600) {
      state.PauseTiming();
      f = started(seabreeze, nx, nz);
      steps = 0;
      state.ResumeTiming();
    }
    ModelState& s = f->s;
    kosa::begin_step(s);
    kosa::leapfrog(s, Placement);
    kosa::end_step(s);
    ++steps;
  }
}

void placement_grids(benchmark::internal::Benchmark* b) {
  b->ArgNames({"seabreeze", "nx", "nz"});
  for (int seabreeze : {0, 1})
    for (auto [nx, nz] : {std::pair{201, 122}, std::pair{503, 122}, std::pair{2050, 258}}) b->Args({seabreeze, nx, nz});
}

BENCHMARK(BM_FilterPlacement<FilterPlacement::in_the_sweep>)
    ->Name("StepChoice/FilterInTheSweep")
    ->Apply(placement_grids)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterPlacement<FilterPlacement::after_the_equations>)
    ->Name("StepChoice/FilterAfterTheEquations")
    ->Apply(placement_grids)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
