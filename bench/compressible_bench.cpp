// Speed of the compressible step: the linear sea breeze with rotation (the
// default run's case) and a nonlinear thermal, at four grids from 51 x 42 to
// the full capacity 503 x 122, and the whole default run without its output.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_grids.h"
#include "dynamics/time_loop.h"
#include "forcing/cases.h"
#include "support/state_fixture.h"

namespace {

using kosa::ModelState;
using kosa::test::StateFixture;

// The default run's sea breeze: linearised, rotating (ivflag = 1 at 60 degrees).
std::unique_ptr<StateFixture> seabreeze_run(int nx, int nz) {
  auto f = std::make_unique<StateFixture>();
  f->grid(nx, nz);
  ModelState& s = f->s;
  kosa::SeabreezeCase& sb = s.seabreeze_case;
  sb.iseabreeze = 1;
  sb.sb_ampl = 0.000175f;
  sb.sb_x0 = 1000.0f;
  sb.sb_z0 = 1000.0f;
  sb.sb_period = 1.0f;
  sb.sb_latitude = 60.0f;
  sb.sb_linear = 1.0f;
  s.model.linear = 1;
  f->base_state();
  kosa::seabreeze(s);
  f->take_output();
  return f;
}

// The thermal case with its defaults: nonlinear, no rotation.
std::unique_ptr<StateFixture> thermal_run(int nx, int nz) {
  auto f = std::make_unique<StateFixture>();
  f->grid(nx, nz);
  ModelState& s = f->s;
  s.thermal_case = {1, 3.0f, 8000.0f, 4000.0f, 3000.0f};
  f->base_state();
  kosa::thermal(s);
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
    benchmark::DoNotOptimize(f->s.uwind.u_now.v[1]);
  }
  kosa::bench::report_per_point(state, f->s, 7200.0 * static_cast<double>(state.iterations()));
}

BENCHMARK(BM_CompressibleStep<seabreeze_run>)
    ->Name("CompressibleStep/SeaBreezeLinearRotating")
    ->Apply(kosa::bench::step_grids);
BENCHMARK(BM_CompressibleStep<thermal_run>)->Name("CompressibleStep/ThermalNonlinear")->Apply(kosa::bench::step_grids);
BENCHMARK(BM_DefaultRunWithoutOutput)->Unit(benchmark::kMillisecond);

}  // namespace
