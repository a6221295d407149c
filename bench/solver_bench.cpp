// Speed of the pressure solver and of the anelastic step: one solve at
// transform lengths m = nx - 2 from 49 to the full capacity's 501 (the prime
// 199 and the awkward 251, 331 and 501 among them), and one anelastic step of
// the warm thermal at the four step grids, beside the compressible step of the
// same case with the decomposition on the default grid.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench_grids.h"
#include "control/time_loop.h"
#include "dynamics/dynamics.h"
#include "forcing/cases.h"
#include "solver/blktri.h"
#include "solver/pressure_operator.h"
#include "support/state_fixture.h"

namespace {

using kosa::Blktr;
using kosa::Blktri;
using kosa::ModelState;
using kosa::test::StateFixture;

// The model's operator on an nx x nz grid over the default sounding.
std::unique_ptr<StateFixture> operator_on(int nx, int nz) {
  auto f = std::make_unique<StateFixture>();
  f->grid(nx, nz);
  f->base_state();
  kosa::assemble_pressure_operator(f->s);
  return f;
}

// One solve of a random right-hand side (restored, untimed, before each solve).
void BM_Solve(benchmark::State& state) {
  const int nx = static_cast<int>(state.range(0)), nz = static_cast<int>(state.range(1));
  const int m = nx - 2, n = nz - 2;
  Blktri solver(state.range(2) == 0 ? Blktri::Method::automatic : Blktri::Method::general);
  auto f = operator_on(nx, nz);
  Blktr& b = f->s.blktr;
  int ierror = 0;
  const int stride = f->s.layout.stride;
  solver(0, 1, n, b.an.data(), b.bn.data(), b.cn.data(), 1, m, b.am.data(), b.bm.data(), b.cm.data(), stride,
         b.yinit.data(), ierror, b.wa.data());
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> rhs(static_cast<size_t>(stride) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) rhs[j * stride + i] = value(gen);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(rhs.begin(), rhs.end(), b.rhst.data());
    state.ResumeTiming();
    solver(1, 1, n, b.an.data(), b.bn.data(), b.cn.data(), 1, m, b.am.data(), b.bm.data(), b.cm.data(), stride,
           b.rhst.data(), ierror, b.wa.data());
    benchmark::DoNotOptimize(b.rhst.values()[1]);
  }
  state.counters["unknowns"] = static_cast<double>(m) * n;
  state.counters["ns_per_unknown"] = benchmark::Counter(static_cast<double>(state.iterations()) * m * n,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Every transform length of the step grids and the awkward ones between them,
// all with 120 levels (122 points), plus the default grid (99 x 82 unknowns),
// with the method the solver chooses (0); the general method (1) on the
// default grid and at 503 x 122.
void solve_lengths(benchmark::internal::Benchmark* b) {
  b->ArgNames({"nx", "nz", "general"});
  for (int nx : {51, 101, 201, 253, 333, 503}) b->Args({nx, 122, 0});
  b->Args({101, 84, 0});
  b->Args({101, 84, 1});
  b->Args({503, 122, 1});
}
BENCHMARK(BM_Solve)->Apply(solve_lengths)->Unit(benchmark::kMicrosecond);

// The default thermal, nonlinear, no rotation, started as the main program
// starts it (the anelastic run, and a run with the decomposition, with their
// initial pressure).
enum class Run { compressible, compressible_with_decomposition, anelastic };

std::unique_ptr<StateFixture> warm_thermal(Run run, int nx, int nz) {
  auto f = std::make_unique<StateFixture>([run](ModelState& s) {
    s.comp.ianelastic = run == Run::anelastic ? 1 : 0;
    s.blktr.ipressure = run == Run::compressible_with_decomposition ? 1 : 0;
    s.thermal_case.ithermal = 1;
  });
  f->grid(nx, nz);
  ModelState& s = f->s;
  f->base_state();
  kosa::start_cases(s);
  kosa::start_pressure(s);
  f->take_output();
  return f;
}

// One step of the warm thermal; the run restarts (untimed) after 3600 steps,
// so every timed step is one of a real run.  The compressible step with the
// decomposition (ipressure = 1) makes the same three solves per step as the
// anelastic one.
template <Run R>
void BM_WarmThermalStep(benchmark::State& state) {
  const int nx = static_cast<int>(state.range(0)), nz = static_cast<int>(state.range(1));
  auto f = warm_thermal(R, nx, nz);
  int steps = 0;
  for (auto _ : state) {
    if (steps == 3600) {
      state.PauseTiming();
      f = warm_thermal(R, nx, nz);
      steps = 0;
      state.ResumeTiming();
    }
    ModelState& s = f->s;
    kosa::begin_step(s);
    kosa::take_step(s);
    kosa::end_step(s);
    ++steps;
  }
  kosa::bench::report_per_point(state, f->s, static_cast<double>(state.iterations()));
}
// The anelastic step at every step grid (its ratio to the compressible step is
// taken against CompressibleStep/ThermalNonlinear of the same grid, the same
// case); the decomposition on the default grid.
BENCHMARK(BM_WarmThermalStep<Run::anelastic>)
    ->Name("AnelasticStep/ThermalNonlinear")
    ->Apply(kosa::bench::step_grids)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WarmThermalStep<Run::compressible_with_decomposition>)
    ->Name("CompressibleStepWithDecomposition/ThermalNonlinear")
    ->Args({101, 84})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
