// Speed of the compressible step: the linear sea breeze with rotation (the
// default run's case) and a nonlinear thermal, at four grids from 51 x 42 to
// the full capacity 503 x 122, and the whole default run without its output.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_grids.h"
#include "control/time_loop.h"
#include "dynamics/time_loop.h"
#include "support/state_fixture.h"

namespace {

using kosa::ModelState;
using kosa::test::StateFixture;

// The default run's sea breeze: linearised, rotating (ivflag = 1 at 60 degrees).
std::unique_ptr<StateFixture> seabreeze_run(int nx, int nz) {
  auto f = std::make_unique<StateFixture>([](ModelState& s) { s.seabreeze_case.iseabreeze = 1; });
  f->grid(nx, nz);
  f->base_state();
  kosa::start_cases(f->s);
  f->take_output();
  return f;
}

// The thermal case with its defaults: nonlinear, no rotation.
std::unique_ptr<StateFixture> thermal_run(int nx, int nz) {
  auto f = std::make_unique<StateFixture>([](ModelState& s) { s.thermal_case.ithermal = 1; });
  f->grid(nx, nz);
  f->base_state();
  kosa::start_cases(f->s);
  f->take_output();
  return f;
}

// One iteration is one step.  The run restarts (untimed) after the default
// run's 7200 steps, so every timed step is one the real run takes.
template <std::unique_ptr<StateFixture> (*Make)(int, int)>
void BM_CompressibleStep(benchmark::State& state) {
  const int nx = static_cast<int>(state.range(0)), nz = static_cast<int>(state.range(1));
  auto f = Make(nx, nz);
  int steps_in_run = 0;
  for (auto _ : state) {
    if (steps_in_run == 7200) {
      state.PauseTiming();
      f = Make(nx, nz);
      steps_in_run = 0;
      state.ResumeTiming();
    }
    kosa::test::run_steps(f->s, 1);
    ++steps_in_run;
  }
  kosa::bench::report_per_point(state, f->s, static_cast<double>(state.iterations()));
}

// The whole default run without its output: set-up and 7200 steps.
void BM_DefaultRunWithoutOutput(benchmark::State& state) {
  std::unique_ptr<StateFixture> f;
  for (auto _ : state) {
    f = seabreeze_run(101, 84);
    kosa::test::run_steps(f->s, 7200);
    benchmark::DoNotOptimize(f->s.uwind.u_now.values()[1]);
  }
  kosa::bench::report_per_point(state, f->s, 7200.0 * static_cast<double>(state.iterations()));
}

BENCHMARK(BM_CompressibleStep<seabreeze_run>)
    ->Name("CompressibleStep/SeaBreezeLinearRotating")
    ->Apply(kosa::bench::step_grids);
BENCHMARK(BM_CompressibleStep<thermal_run>)->Name("CompressibleStep/ThermalNonlinear")->Apply(kosa::bench::step_grids);
BENCHMARK(BM_DefaultRunWithoutOutput)->Unit(benchmark::kMillisecond);

}  // namespace
