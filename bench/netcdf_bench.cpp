// What the NetCDF output costs the default run: the whole run (configuration,
// start-up, 7200 steps, 25 output times, the files on disk) with the GrADS
// pair only, with the compressed NetCDF file beside it (the default of
// --netcdf), with the uncompressed one, and with a restart file.  Time is
// the wall time, CPU the whole process's (the NetCDF writer thread's
// included); scripts/netcdf-cost runs them interleaved and prints the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "control/main_program.h"
#include "control/make_model_state.h"
#include "control/options.h"
#include "io/console.h"
#include "io/output_file.h"
#include "io/stop.h"
#include "output/grads.h"
#include "output/netcdf_output.h"
#include "state/model_state.h"

namespace {

// The eleven groups, all empty: the default run.
const char* const kDefaultNamelist =
    "&experiment\n/\n&grid_run\n/\n&framework\n/\n&numerics\n/\n&environ\n/\n&thermal\n/\n&surface_flux\n/\n"
    "&streamfunction\n/\n&atmos_heat_source\n/\n&rotunno_seabreeze\n/\n&cooling_zone\n/\n";

// Runs in a scratch directory of its own, removed afterwards.
struct Scratch {
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::path dir;
  Scratch() {
    char name[] = "/tmp/kosa-bench-XXXXXX";
    dir = ::mkdtemp(name);
    std::filesystem::current_path(dir);
  }
  ~Scratch() {
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
  }
};

void run_default(const kosa::RunOptions& options) {
  auto state = kosa::make_model_state();
  kosa::ModelState& s = *state;
  kosa::io::Console console = kosa::io::Console::capture();
  std::istringstream input(kDefaultNamelist);
  s.units.console = &console;
  s.units.input = &input;
  try {
    kosa::main_program(s, options);
  } catch (const kosa::Stop&) {
  }
  s.units.ctl->close();
  s.units.dat->close();
  kosa::close_netcdf_output(s, "completed");
}

void BM_DefaultRun(benchmark::State& state, bool netcdf, bool compress, bool restart) {
  Scratch scratch;
  kosa::RunOptions options;
  options.netcdf = netcdf;
  options.netcdf_compress = compress;
  options.write_restart = restart;
  for (auto _ : state) run_default(options);
}

// Wall time and the CPU time of every thread of the process.
void whole_run(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
}

BENCHMARK_CAPTURE(BM_DefaultRun, GradsOnly, false, false, false)->Apply(whole_run);
BENCHMARK_CAPTURE(BM_DefaultRun, WithNetcdfCompressed, true, true, false)->Apply(whole_run);
BENCHMARK_CAPTURE(BM_DefaultRun, WithNetcdfUncompressed, true, false, false)->Apply(whole_run);
// A restart file replaced at every output time (--write-restart).
BENCHMARK_CAPTURE(BM_DefaultRun, WithRestartFile, false, false, true)->Apply(whole_run);

}  // namespace
