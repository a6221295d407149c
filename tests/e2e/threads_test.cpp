// Runs on several threads give the very bits of the run on one: the same
// standard output, control file, data file, metadata and NetCDF file for 1,
// 2, 3, 4 and 7 threads (and for KOSA_THREADS), on compressible, anelastic
// and decomposition runs whose interior level counts (61 and 25) no thread
// count divides evenly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "background_run.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::namelist;
using test::read_file;
using test::run_kosa;

struct ThreadedCase {
  const char* name;
  std::string input;
};

// 301 x 63 holds more than the second-level cache, so the compressible step
// sweeps all its equations level by level with the filter inside; 61 x 27
// takes each equation over all levels in turn.
std::string case_text(const char* grid, const char* framework, const char* forcing_group, const char* forcing) {
  return namelist(
      {{"experiment", "casename = 'threads'"},
       {"grid_run", grid},
       {"framework", framework},
       {forcing_group, forcing},
       {"rotunno_seabreeze", std::string(forcing_group) == "rotunno_seabreeze" ? forcing : "iseabreeze=0"}});
}

class ThreadedRuns : public ::testing::TestWithParam<ThreadedCase> {};

TEST_P(ThreadedRuns, GiveTheSameBitsOnAnyNumberOfThreads) {
  const ThreadedCase& c = GetParam();
  const auto one = run_kosa(c.input, "", {"--threads", "1", "--netcdf"});
  ASSERT_EQ(one.status, 0) << one.err;
  const std::string dat = read_file(one.workdir + "/threads.dat");
  ASSERT_FALSE(dat.empty());
  for (const char* threads : {"2", "3", "4", "7"}) {
    const auto many = run_kosa(c.input, "", {"--threads", threads, "--netcdf"});
    ASSERT_EQ(many.status, 0) << threads << ": " << many.err;
    EXPECT_EQ(many.out, one.out) << threads << " threads";
    EXPECT_TRUE(read_file(many.workdir + "/threads.dat") == dat) << threads << " threads: the data differ";
    for (const char* file : {"/threads.ctl", "/threads.json", "/threads.nc"})
      EXPECT_TRUE(read_file(many.workdir + file) == read_file(one.workdir + file)) << threads << " threads: " << file;
  }
}

const char* const kWide = "nx=301, nz=63, dx=500., dz=250., timend=24., plot=8.";
const char* const kSmall = "nx=61, nz=27, dx=500., dz=250., timend=30., plot=10.";
const char* const kThermal = "ithermal=1, delt=3., radx=4000., radz=2000., zcnt=3000.";

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadedRuns,
    ::testing::Values(ThreadedCase{"CompressibleThermalSweptByLevels", case_text(kWide, "", "thermal", kThermal)},
                      ThreadedCase{"CompressibleSeaBreezeRotating",
                                   case_text(kSmall, "", "rotunno_seabreeze", "iseabreeze=1, sb_latitude=60.")},
                      ThreadedCase{"CompressibleCoolingZoneAndSurfaceFlux",
                                   case_text(kSmall, "", "cooling_zone", "icoolzone=1, cz_depth=1500.")},
                      ThreadedCase{"CompressibleSurfaceFluxSweptByLevels",
                                   case_text(kWide, "", "surface_flux", "ishflux=1, tdelt=8., icoast=100")},
                      ThreadedCase{"Anelastic", case_text(kSmall, "ianelastic=1", "thermal", kThermal)},
                      ThreadedCase{"AnelasticWide", case_text(kWide, "ianelastic=1", "thermal", kThermal)},
                      ThreadedCase{"CompressibleDecomposition", case_text(kWide, "ipressure=1", "thermal", kThermal)},
                      ThreadedCase{"AnelasticDecomposition",
                                   case_text(kSmall, "ianelastic=1, ipressure=1", "thermal", kThermal)}),
    [](const ::testing::TestParamInfo<ThreadedCase>& info) { return std::string(info.param.name); });

// KOSA_THREADS asks as --threads does; --threads wins; a bad value is a
// usage error that runs nothing.
TEST(ThreadedRuns, TheVariableAsksAsTheOptionDoes) {
  const std::string input = case_text(kSmall, "ianelastic=1", "thermal", kThermal);
  const auto one = run_kosa(input, "", {"--threads", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  ::setenv("KOSA_THREADS", "3", 1);
  const auto from_variable = run_kosa(input);
  ::setenv("KOSA_THREADS", "zero", 1);
  const auto bad = run_kosa(input);
  const auto option_wins = run_kosa(input, "", {"--threads", "2"});
  ::unsetenv("KOSA_THREADS");
  EXPECT_EQ(from_variable.status, 0) << from_variable.err;
  EXPECT_EQ(from_variable.out, one.out);
  EXPECT_TRUE(read_file(from_variable.workdir + "/threads.dat") == read_file(one.workdir + "/threads.dat"));
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "kosa: KOSA_THREADS needs a whole number from 1 to 1024, not 'zero'\n"
            "usage: kosa [OPTION]... [NAMELIST]   (kosa --help for the options)\n");
  EXPECT_EQ(option_wins.status, 0) << option_wins.err;
  EXPECT_EQ(option_wins.out, one.out);
}

// A run saved on 3 threads and continued on 4 writes the output times of the
// straight run on one.
TEST(ThreadedRuns, ARestartedRunOnOtherThreadsKeepsTheBits) {
  for (const char* framework : {"", "ianelastic=1"}) {
    const auto grid = [](const char* timend) {
      return std::string("nx=301, nz=63, dx=500., dz=250., plot=4., timend=") + timend;
    };
    const auto straight =
        run_kosa(case_text(grid("24.").c_str(), framework, "thermal", kThermal), "", {"--threads", "1"});
    const auto half = run_kosa(case_text(grid("12.").c_str(), framework, "thermal", kThermal), "",
                               {"--threads", "3", "--write-restart"});
    ASSERT_EQ(straight.status, 0) << straight.err;
    ASSERT_EQ(half.status, 0) << half.err;
    const std::string restart = std::filesystem::absolute(half.workdir + "/threads.restart.nc").string();
    const auto continued = run_kosa(case_text(grid("24.").c_str(), framework, "thermal", kThermal), "",
                                    {"--threads", "4", "--restart", restart});
    ASSERT_EQ(continued.status, 0) << continued.err;
    // The half run's four output times (0, 4, 8, 12 s); the continuation
    // starts with the last of them.
    const std::string full = read_file(straight.workdir + "/threads.dat");
    const std::string first = read_file(half.workdir + "/threads.dat");
    const std::size_t per_time = first.size() / 4;
    ASSERT_EQ(first.size(), 4 * per_time);
    EXPECT_TRUE(full.compare(0, first.size(), first) == 0) << framework;
    EXPECT_TRUE(
        full.compare(first.size() - per_time, std::string::npos, read_file(continued.workdir + "/threads.dat")) == 0)
        << framework;
  }
}

// The threads the process holds while it runs: the one asked for, and one
// on a grid too small for more.
int threads_of_running(const std::string& input, const char* variable) {
  if (variable != nullptr) ::setenv("KOSA_THREADS", variable, 1);
  test::BackgroundRun run(input, test::fresh_directory("thread_count"), -1, true);
  ::unsetenv("KOSA_THREADS");
  if (!run.wait_until_blocked_on_output()) return -1;
  const std::string status = read_file("/proc/" + std::to_string(run.pid()) + "/status");
  const std::size_t at = status.find("Threads:");
  return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + 8);
}

TEST(ThreadedRuns, TheRunHoldsTheThreadsItIsGiven) {
  const std::string input = case_text("nx=61, nz=27, timend=100000., plot=1.", "", "thermal", kThermal);
  EXPECT_EQ(threads_of_running(input, "3"), 3);
  EXPECT_EQ(threads_of_running(input, nullptr), 1);
}

}  // namespace
}  // namespace kosa
