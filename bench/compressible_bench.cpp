// Speed of the compressible step on the default grid: the linear sea breeze with rotation, a nonlinear thermal, the
// whole run.
#include <benchmark/benchmark.h>

#include <memory>

#include "control/time_loop.h"
#include "dynamics/time_loop.h"
#include "support/state_fixture.h"

namespace {

using kosa::ModelState;
using kosa::test::StateFixture;

// The default run's sea breeze: linearised, rotating (ivflag = 1 at 60 degrees).
std::unique_ptr<StateFixture> seabreeze_run() {
  auto f = std::make_unique<StateFixture>([](ModelState& s) { s.seabreeze_case.iseabreeze = 1; });
  f->base_state();
  kosa::start_cases(f->s);
  f->take_output();
  return f;
}

// The thermal case with its defaults: nonlinear, no rotation.
std::unique_ptr<StateFixture> thermal_run() {
  auto f = std::make_unique<StateFixture>([](ModelState& s) { s.thermal_case.ithermal = 1; });
  f->base_state();
  kosa::start_cases(f->s);
  f->take_output();
  return f;
}

// Nanoseconds per grid point (nx x nz) and step, from the CPU time.
void report_per_point(benchmark::State& state, const ModelState& s, double steps) {
  const double points = static_cast<double>(s.dsize.nx) * s.dsize.nz;
  state.counters["ns_per_point_step"] =
      benchmark::Counter(steps * points, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["points"] = points;
}

// One iteration is one step.  The run restarts (untimed) after the default
// run's 7200 steps, so every timed step is one the real run takes.
template <std::unique_ptr<StateFixture> (*Make)()>
void BM_CompressibleStep(benchmark::State& state) {
  auto f = Make();
  int steps_in_run = 0;
  for (auto _ : state) {
    if (steps_in_run == 7200) {
      state.PauseTiming();
      f = Make();
      steps_in_run = 0;
      state.ResumeTiming();
    }
    kosa::test::run_steps(f->s, 1);
    ++steps_in_run;
  }
  report_per_point(state, f->s, static_cast<double>(state.iterations()));
}

// The whole default run without its output: set-up and 7200 steps.
void BM_DefaultRunWithoutOutput(benchmark::State& state) {
  std::unique_ptr<StateFixture> f;
  for (auto _ : state) {
    f = seabreeze_run();
    kosa::test::run_steps(f->s, 7200);
    benchmark::DoNotOptimize(f->s.uwind.u_now.v[1]);
  }
  report_per_point(state, f->s, 7200.0 * static_cast<double>(state.iterations()));
}

BENCHMARK(BM_CompressibleStep<seabreeze_run>)->Name("CompressibleStep/SeaBreezeLinearRotating");
BENCHMARK(BM_CompressibleStep<thermal_run>)->Name("CompressibleStep/ThermalNonlinear");
BENCHMARK(BM_DefaultRunWithoutOutput)->Unit(benchmark::kMillisecond);

}  // namespace
