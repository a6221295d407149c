// The whole default run as a user starts it: `kosa < cases/default.nml` as a
// process of its own in an empty directory, from its start to its exit
// (loading, configuration, start-up, 7200 steps, 25 output times, the files
// on disk, exit), and the same with a run of one step (what a run costs
// besides its steps and later output times).  Wall time of each run, its CPU
// time and its peak resident memory, as the system accounts them for the child.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ProcessRun {
  double wall_seconds = 0.0;
  double cpu_seconds = 0.0;
  double peak_mib = 0.0;
  int status = -1;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); }

// Runs the program on `namelist` in `dir`, output discarded.
ProcessRun run_program(const fs::path& namelist, const fs::path& dir) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open(namelist.c_str(), O_RDONLY);
    const int null = ::open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(in, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    char* const argv[] = {const_cast<char*>(KOSA_BINARY), nullptr};
    ::execv(KOSA_BINARY, argv);
    ::_exit(127);
  }
  ProcessRun run;
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return run;
  run.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// `timend` empty: the case's own; otherwise the grid_run group gets it.
void BM_WholeProcess(benchmark::State& state, const std::string& timend) {
  const fs::path scratch = fs::path(::mkdtemp(std::string("/tmp/kosa-whole-XXXXXX").data()));
  fs::path namelist = fs::path(KOSA_SOURCE_DIR) / "cases" / "default.nml";
  if (!timend.empty()) {
    namelist = scratch / "short.nml";
    std::ofstream(namelist) << "&experiment\n/\n&grid_run\n timend = " << timend
                            << "\n/\n&framework\n/\n&numerics\n/\n&environ\n/\n&thermal\n/\n&surface_flux\n/\n"
                               "&streamfunction\n/\n&atmos_heat_source\n/\n&rotunno_seabreeze\n/\n&cooling_zone\n/\n";
  }
  double cpu = 0.0, peak = 0.0;
  int n = 0;
  for (auto _ : state) {
    const fs::path dir = scratch / std::to_string(n++);
    fs::create_directory(dir);
    const ProcessRun run = run_program(namelist, dir);
    if (run.status != 0) {
      state.SkipWithError("the run did not end normally");
      break;
    }
    state.SetIterationTime(run.wall_seconds);
    cpu += run.cpu_seconds;
    if (run.peak_mib > peak) peak = run.peak_mib;
    fs::remove_all(dir);
  }
  fs::remove_all(scratch);
  state.counters["cpu_ms"] = benchmark::Counter(1e3 * cpu, benchmark::Counter::kAvgIterations);
  state.counters["peak_MiB"] = peak;
}

// Each repetition is one run; the median of eleven is the figure to quote.
BENCHMARK_CAPTURE(BM_WholeProcess, DefaultRun, std::string())
    ->Name("WholeProcess/DefaultRun")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_WholeProcess, OneStep, std::string("1."))
    ->Name("WholeProcess/OneStepRun")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);

// The memory of a run against its grid: the peak resident size of a run of
// two steps (its arrays are all touched by then) on the default grid, the
// old build-time capacity 503 x 122 and 2050 x 258, with the resident bytes
// per grid point beyond those of the smallest run (the program itself).
void BM_PeakMemoryOfAGrid(benchmark::State& state) {
  const int nx = static_cast<int>(state.range(0)), nz = static_cast<int>(state.range(1));
  const fs::path scratch = fs::path(::mkdtemp(std::string("/tmp/kosa-memory-XXXXXX").data()));
  const auto run_on = [&scratch](int columns, int levels, const std::string& name) {
    const fs::path namelist = scratch / (name + ".nml");
    std::ofstream(namelist) << "&experiment\n/\n&grid_run\n nx = " << columns << ", nz = " << levels
                            << ", timend = 2., plot = 2.\n/\n&framework\n/\n&numerics\n/\n&environ\n/\n&thermal\n/\n"
                               "&surface_flux\n/\n&streamfunction\n/\n&atmos_heat_source\n/\n&rotunno_seabreeze\n/\n"
                               "&cooling_zone\n/\n";
    const fs::path dir = scratch / name;
    fs::create_directory(dir);
    return run_program(namelist, dir);
  };
  for (auto _ : state) {
    const ProcessRun smallest = run_on(2, 3, "smallest");
    const ProcessRun run = run_on(nx, nz, "grid");
    if (run.status != 0 || smallest.status != 0) {
      state.SkipWithError("the run did not end normally");
      break;
    }
    state.SetIterationTime(run.wall_seconds);
    state.counters["peak_MiB"] = run.peak_mib;
    state.counters["bytes_per_point"] =
        (run.peak_mib - smallest.peak_mib) * 1024.0 * 1024.0 / (static_cast<double>(nx) * nz);
  }
  fs::remove_all(scratch);
}
BENCHMARK(BM_PeakMemoryOfAGrid)
    ->Name("WholeProcess/PeakMemoryOfAGrid")
    ->ArgNames({"nx", "nz"})
    ->Args({101, 84})
    ->Args({503, 122})
    ->Args({2050, 258})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
