// Speed-up of the steps over threads: the compressible and the anelastic step
// of the warm thermal at 503 x 122 and 2050 x 258 (where the build's grids
// hold them), and at 101 x 84 and 201 x 122 around where threads start to pay, on 1, 2, 4 and 8 threads (those the
// machine lets the process use) and on the team the automatic choice takes for the grid (threads:0, its size in the
// counter `threads`), and the whole 25 m Straka density current, compressible, as a user runs it.  Wall time per
// step; `speedup` is the one-thread time of the same step in this sitting over this one's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "control/thread_choice.h"
#include "control/time_loop.h"
#include "dynamics/time_loop.h"
#include "support/state_fixture.h"

namespace {

using kosa::ModelState;
using kosa::test::StateFixture;

// The warm thermal with its defaults, compressible or anelastic, on a team.
std::unique_ptr<StateFixture> thermal_on(int nx, int nz, bool anelastic, int threads) {
  auto f = std::make_unique<StateFixture>([anelastic](ModelState& s) {
    s.thermal_case.ithermal = 1;
    s.comp.ianelastic = anelastic ? 1 : 0;
    s.grids.timend = 1.0e7f;  // steps enough for any timing
  });
  f->grid(nx, nz);
  f->base_state();
  kosa::start_cases(f->s);
  f->s.threads.team = std::make_unique<kosa::ThreadTeam>(threads);  // before the solver's start, which plans for it
  kosa::start_pressure(f->s);
  f->take_output();
  return f;
}

// The one-thread time per step of each (kind, nx, nz) measured so far.
std::map<std::tuple<bool, int, int>, double>& one_thread_seconds() {
  static std::map<std::tuple<bool, int, int>, double> seconds;
  return seconds;
}

void BM_ThreadedStep(benchmark::State& state) {
  const bool anelastic = state.range(0) == 1;
  const int nx = static_cast<int>(state.range(1)), nz = static_cast<int>(state.range(2));
  // 0: what a run that asks for no number of threads takes, on the cores free now.
  const int threads = state.range(3) > 0 ? static_cast<int>(state.range(3))
                                         : kosa::automatic_threads(
                                               nx, nz, kosa::free_cores(kosa::usable_cores(), kosa::load_average()));
  auto f = thermal_on(nx, nz, anelastic, threads);
  kosa::test::run_steps(f->s, 2);  // past the forward step
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    kosa::test::run_steps(f->s, 10);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed / 10.0);
    seconds += elapsed;
  }
  const double per_step = seconds / (10.0 * static_cast<double>(state.iterations()));
  const auto key = std::make_tuple(anelastic, nx, nz);
  if (state.range(3) == 1) one_thread_seconds()[key] = per_step;
  if (const auto one = one_thread_seconds().find(key); one != one_thread_seconds().end())
    state.counters["speedup"] = one->second / per_step;
  state.counters["ns_per_point_step"] = 1e9 * per_step / (static_cast<double>(nx) * nz);
  state.counters["threads"] = threads;
}

void threaded_grids(benchmark::internal::Benchmark* b) {
  b->ArgNames({"anelastic", "nx", "nz", "threads"});
  const int cores = kosa::usable_cores();
  for (int anelastic : {0, 1})
    for (auto [nx, nz] : {std::pair{101, 84}, std::pair{201, 122}, std::pair{503, 122}, std::pair{2050, 258}}) {
      for (int threads : {1, 2, 4, 8})
        if (threads <= cores) b->Args({anelastic, nx, nz, threads});
      b->Args({anelastic, nx, nz, 0});
    }
}

BENCHMARK(BM_ThreadedStep)->Name("ThreadedStep")->Apply(threaded_grids)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The whole 25 m Straka run of the validation set, compressible (csnd = 340),
// as a process of its own: `kosa --threads N straka_25m_csnd340.nml`.
void BM_Straka25m(benchmark::State& state) {
  namespace fs = std::filesystem;
  const std::string threads = std::to_string(state.range(0));
  const fs::path namelist = fs::path(KOSA_SOURCE_DIR) / "validation" / "straka" / "straka_25m_csnd340.nml";
  const fs::path dir = fs::path(::mkdtemp(std::string("/tmp/kosa-straka-XXXXXX").data()));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      const char* argv[] = {KOSA_BINARY, "--threads", threads.c_str(), namelist.c_str(), nullptr};
      ::execv(KOSA_BINARY, const_cast<char* const*>(argv));
      ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the run did not end normally");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  fs::remove_all(dir);
}

// On 8 threads or the cores there are.
[[maybe_unused]] const bool straka_registered = [] {
  const int cores = kosa::usable_cores();
  benchmark::RegisterBenchmark("Straka25mRun", BM_Straka25m)
      ->ArgNames({"threads"})
      ->Arg(cores >= 8 ? 8 : cores)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  return true;
}();

}  // namespace
