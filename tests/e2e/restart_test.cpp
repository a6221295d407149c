// --write-restart and --restart: a run continued from its restart file writes,
// from the restart time on, byte for byte what the uninterrupted run writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "output/data_records.h"
#include "support/netcdf_reader.h"
#include "support/run_files.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::namelist;
using test::NetcdfReader;
using test::read_file;
using test::run_kosa;

// The path of a file the test made, valid in every run's working directory.
std::string absolute(const std::string& path) { return std::filesystem::absolute(path).string(); }

// A case, its namelist for a given timend, and the two run lengths.
struct Continuation {
  const char* name;
  std::function<std::string(const std::string& timend)> input;
  const char* casename;
  const char* half;  // where the first run ends and writes its restart file
  const char* full;
};
void PrintTo(const Continuation& c, std::ostream* os) { *os << c.name; }
std::string case_name(const testing::TestParamInfo<Continuation>& info) { return info.param.name; }

// The namelist of a ready case with another timend.
std::string ready_case(const std::string& file, const std::string& timend) {
  std::string text = read_file(test::source_path("cases/" + file));
  const std::size_t at = text.find("timend = ");
  const std::size_t end = text.find_first_of(",\n", at);
  return text.replace(at, end - at, "timend = " + timend);
}

const Continuation kContinuations[] = {
    // The default run: 7200 s, continued from 3600 s.
    {"DefaultRun",
     [](const std::string& t) {
       return namelist({{"grid_run", ("timend = " + t).c_str()}});
     },
     "testcase", "3600.", "7200."},
    // An anelastic warm thermal on a smaller grid.
    {"AnelasticWarmThermal",
     [](const std::string& t) {
       return namelist({{"grid_run", ("nx = 41, nz = 32, dx = 400., dz = 400., plot = 60., timend = " + t).c_str()},
                        {"framework", "ianelastic = 1"},
                        {"environ", "bvpbl = 0., bvtropo = 0."},
                        {"thermal", "ithermal = 1, radx = 2000., radz = 2000., zcnt = 2000."},
                        {"rotunno_seabreeze", "iseabreeze = 0"}});
     },
     "testcase", "180.", "360."},
    // The cooling zone, whose edge follows the gust front on both sides of the restart.
    {"CoolingZone", [](const std::string& t) { return ready_case("cooling_zone.nml", t); }, "cooling_zone", "900.",
     "1500."},
    // The surface heat flux with its random multipliers (irand = 1).
    {"SurfaceFluxRandom",
     [](const std::string& t) {
       return namelist({{"grid_run", ("nx = 61, nz = 30, plot = 300., timend = " + t).c_str()},
                        {"surface_flux", "ishflux = 1, icoast = 31, irand = 1"},
                        {"rotunno_seabreeze", "iseabreeze = 0"}});
     },
     "testcase", "600.", "1200."},
    // The pressure decomposition, written at every output time from the step's fields.
    {"CompressibleDecomposition",
     [](const std::string& t) {
       return namelist({{"grid_run", ("nx = 31, nz = 22, dx = 400., dz = 400., plot = 30., timend = " + t).c_str()},
                        {"framework", "ipressure = 1"},
                        {"thermal", "ithermal = 1, radx = 3000., radz = 2000., zcnt = 2000."},
                        {"rotunno_seabreeze", "iseabreeze = 0"}});
     },
     "testcase", "60.", "150."},
    // The time factors of the momentum and heat sources.
    {"OscillatingSources",
     [](const std::string& t) {
       return namelist({{"grid_run", ("nx = 31, nz = 22, dx = 500., dz = 500., plot = 30., timend = " + t).c_str()},
                        {"streamfunction", "istrfcn = 1, s_znaught = 4000., s_period = 100."},
                        {"atmos_heat_source", "ihsrc = 1"},
                        {"rotunno_seabreeze", "iseabreeze = 0"}});
     },
     "testcase", "90.", "180."},
    // From the initial time, whose first step is the forward one over dt.
    {"FromTheInitialTime",
     [](const std::string& t) {
       return namelist({{"grid_run", ("nx = 31, nz = 22, dx = 500., dz = 500., plot = 30., timend = " + t).c_str()},
                        {"thermal", "ithermal = 1, radx = 3000., radz = 2000., zcnt = 2000."},
                        {"rotunno_seabreeze", "iseabreeze = 0"}});
     },
     "testcase", "0.", "90."},
};

// The output times of the uninterrupted run from `first` on equal those of
// the continuation: the data file's bytes, and every NetCDF value and time.
void expect_continuation(const std::string& full_dir, const std::string& continued_dir, const std::string& casename,
                         std::size_t first) {
  const std::string full_dat = read_file(full_dir + "/" + casename + ".dat");
  const std::string continued_dat = read_file(continued_dir + "/" + casename + ".dat");
  NetcdfReader full(full_dir + "/" + casename + ".nc"), continued(continued_dir + "/" + casename + ".nc");
  ASSERT_TRUE(full.ok() && continued.ok());
  const std::size_t times = full.dimension("time");
  ASSERT_GT(times, first + 1);
  ASSERT_EQ(continued.dimension("time"), times - first);
  const std::size_t per_time = full_dat.size() / times;
  ASSERT_EQ(full_dat.size(), per_time * times);
  EXPECT_TRUE(full_dat.compare(first * per_time, std::string::npos, continued_dat) == 0)
      << "the data file of the continuation differs from the uninterrupted run from output time " << first;
  EXPECT_EQ(continued.fields(), full.fields());
  const auto full_times = full.doubles("time"), continued_times = continued.doubles("time");
  EXPECT_EQ(std::vector<double>(full_times.begin() + static_cast<long>(first), full_times.end()), continued_times);
  for (const std::string& name : full.fields()) {
    for (std::size_t t = first; t < times; ++t) {
      ASSERT_EQ(full.field(name, t), continued.field(name, t - first)) << name << " at output time " << t;
    }
  }
  EXPECT_EQ(continued.text("", "continued_from").empty(), false);
}

class RestartContinuation : public testing::TestWithParam<Continuation> {};

TEST_P(RestartContinuation, ContinuesBitForBit) {
  const Continuation& c = GetParam();
  const auto full = run_kosa(c.input(c.full), "", {"--netcdf"});
  ASSERT_EQ(full.status, 0) << full.err;
  const auto first = run_kosa(c.input(c.half), "", {"--netcdf", "--write-restart"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string restart = absolute(first.workdir + "/" + c.casename + ".restart.nc");
  const auto continued = run_kosa(c.input(c.full), "", {"--netcdf", "--restart", restart});
  ASSERT_EQ(continued.status, 0) << continued.err;

  // The first run's own files are those of the uninterrupted run up to its end.
  const std::string half_dat = read_file(first.workdir + "/" + c.casename + ".dat");
  EXPECT_EQ(read_file(full.workdir + "/" + c.casename + ".dat").compare(0, half_dat.size(), half_dat), 0);
  NetcdfReader half(first.workdir + "/" + c.casename + ".nc");
  expect_continuation(full.workdir, continued.workdir, c.casename, half.dimension("time") - 1);
  // GrADS dates the continuation's first time at the restart time.
  if (std::string(c.name) == "DefaultRun") {
    EXPECT_NE(read_file(continued.workdir + "/testcase.ctl").find("TDEF    13 LINEAR 01:00Z01JAN2000   5mn"),
              std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartContinuation, testing::ValuesIn(kContinuations), case_name);

// The lines of the console that follow `from` (exclusive), keeping only those containing `key`.
std::vector<std::string> lines_with(const std::string& text, const std::string& key, const std::string& after) {
  std::vector<std::string> lines;
  std::size_t pos = after.empty() ? 0 : text.find(after);
  if (pos == std::string::npos) return lines;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    const std::string line = text.substr(pos, end - pos);
    if (line.find(key) != std::string::npos) lines.push_back(line);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return lines;
}

// The zone's tracking carries over: the continuation reports the same moves
// of the gust front and the zone as the uninterrupted run after the restart.
TEST(Restart, CoolingZoneTrackingCarriesOver) {
  const Continuation& c = kContinuations[2];
  const auto full = run_kosa(c.input(c.full));
  const auto first = run_kosa(c.input(c.half), "", {"--write-restart"});
  const auto continued =
      run_kosa(c.input(c.full), "", {"--restart", absolute(first.workdir + "/cooling_zone.restart.nc")});
  ASSERT_EQ(continued.status, 0) << continued.err;
  // After the output line of the restart time, every line of the zone.
  auto zone_lines = [](const std::string& out, const std::string& after) {
    auto gf = lines_with(out, "cooling zone right edge", after);
    auto fronts = lines_with(out, "GF at i=", after);
    gf.insert(gf.end(), fronts.begin(), fronts.end());
    return gf;
  };
  const auto expected = zone_lines(full.out, " time  900. ");
  ASSERT_GE(expected.size(), 8u);
  EXPECT_EQ(zone_lines(continued.out, " plot interval "), expected);
}

// The namelist of a continuation may change the run length, the output
// interval, the case name and the byte-order flag, nothing else.
const std::string kSmall = "nx = 21, nz = 12, dt = 2., plot = 20.";
std::string small(const std::string& grid, const std::string& framework = "") {
  return namelist({{"grid_run", grid.c_str()}, {"framework", framework.c_str()}});
}

TEST(Restart, RefusesANamelistThatChangesTheRun) {
  const auto first = run_kosa(small(kSmall + ", timend = 40."), "", {"--write-restart"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string restart = absolute(first.workdir + "/testcase.restart.nc");
  struct Change {
    std::string input;
    std::string message;
  };
  const Change changes[] = {
      {small("nx = 23, nz = 12, dt = 2., plot = 20., timend = 80."), "grid_run.nx = 23, the run was made with 21"},
      {small(kSmall + ", timend = 80.", "csnd = 40."), "framework.csnd = 40, the run was made with 50"},
      {small("nx = 21, nz = 12, dt = 1., plot = 20., timend = 80."), "grid_run.dt = 1, the run was made with 2"},
  };
  for (const Change& change : changes) {
    const auto r = run_kosa(change.input, "", {"--restart", restart});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "STOP cannot continue from " + restart + ": the namelist sets " + change.message +
                         "; a continued run may change only casename, timend, plot and byteswap\n");
  }
}

TEST(Restart, AllowsNewLengthIntervalAndName) {
  const auto first = run_kosa(small(kSmall + ", timend = 40."), "", {"--write-restart"});
  ASSERT_EQ(first.status, 0) << first.err;
  const auto r = run_kosa(namelist({{"experiment", "casename = 'branch'"},
                                    {"grid_run", "nx = 21, nz = 12, dt = 2., plot = 30., timend = 100."},
                                    {"numerics", "byteswap = 1."}}),
                          "", {"--netcdf", "--restart", absolute(first.workdir + "/testcase.restart.nc")});
  ASSERT_EQ(r.status, 0) << r.err;
  NetcdfReader nc(r.workdir + "/branch.nc");
  ASSERT_TRUE(nc.ok());
  // The first output time is the restart time; then every new plot interval.
  EXPECT_EQ(nc.doubles("time"), (std::vector<double>{40, 70, 100}));
  EXPECT_NE(read_file(r.workdir + "/branch.ctl").find("TDEF     3 LINEAR 00:00Z01JAN2000   1mn"), std::string::npos);
}

TEST(Restart, ReportsFilesThatAreNoRestart) {
  const auto run = run_kosa(small(kSmall + ", timend = 20."), "", {"--netcdf"});
  ASSERT_EQ(run.status, 0);
  const std::string output = absolute(run.workdir + "/testcase.nc"), none = absolute(run.workdir + "/none.nc");
  const auto not_restart = run_kosa(small(kSmall + ", timend = 40."), "", {"--restart", output});
  EXPECT_EQ(not_restart.status, 1);
  EXPECT_EQ(not_restart.err, "STOP cannot continue from " + output + ": no kosa restart file\n");
  const auto missing = run_kosa(small(kSmall + ", timend = 40."), "", {"--restart", none});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("kosa: fatal: cannot open " + none + ": "), std::string::npos) << missing.err;
}

// The restart file is replaced at every output time, never left half written.
TEST(Restart, FileHoldsTheLastOutputTime) {
  const auto r = run_kosa(small(kSmall + ", timend = 50."), "", {"--write-restart"});
  ASSERT_EQ(r.status, 0) << r.err;
  NetcdfReader nc(r.workdir + "/testcase.restart.nc");
  ASSERT_TRUE(nc.ok());
  EXPECT_EQ(nc.number("", "time"), 40.0);  // outputs at 0, 20, 40; the run ends at 50
  EXPECT_EQ(nc.number("", "steps"), 20.0);
  EXPECT_EQ(nc.number("", "steps_since_output"), 0.0);
  EXPECT_EQ(nc.number("", "d2t"), 4.0);
  EXPECT_EQ(nc.number("", "restart_format_version"), 2.0);
  EXPECT_EQ(nc.number("", "grid_run_timend"), 50.0);
  EXPECT_EQ(test::staged_files_in(r.workdir), std::vector<std::string>{});
}

// A run that blows up keeps the restart file of its last finite output time.
TEST(Restart, BlownUpRunKeepsTheLastFiniteState) {
  const auto r =
      run_kosa(namelist({{"grid_run", "nx=21, nz=12, dt=10, timend=3000, plot=300"}}), "", {"--write-restart"});
  ASSERT_EQ(r.status, 1);
  ASSERT_NE(r.err.find("STOP model blown up at time 600."), std::string::npos) << r.err;
  NetcdfReader nc(r.workdir + "/testcase.restart.nc");
  ASSERT_TRUE(nc.ok());
  EXPECT_EQ(nc.number("", "time"), 300.0);
}

// Starts kosa on `input` in `dir` with `args`, sends it SIGTERM once its
// console shows `seen`, and waits for it; returns its exit status (-1 when
// a signal ended it).
int run_and_interrupt(const std::string& input, const std::string& dir, const std::vector<std::string>& args,
                      const std::string& seen) {
  const std::string in_path = dir + "/case.nml", out_path = dir + "/console.txt";
  {
    std::ofstream f(in_path);
    f << input;
  }
  test::CommandLine command(KOSA_BINARY, args);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(KOSA_BINARY, command.argv());
    ::_exit(127);
  }
  int wstatus = 0;
  for (int polls = 0; polls < 600000; ++polls) {
    if (read_file(out_path).find(seen) != std::string::npos) break;
    if (::waitpid(pid, &wstatus, WNOHANG) == pid) return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    ::usleep(100);
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// SIGTERM ends the run at a step boundary with a restart file of that step,
// between two output times; its continuation writes the output times after
// it as the uninterrupted run does.
TEST(Restart, InterruptedRunContinuesTheSame) {
  // The default case on a quarter of its grid, 40 min written every 5 min.
  const std::string input = namelist({{"grid_run", "nx = 51, nz = 42, dx = 2000., dz = 500., timend = 2400."}});
  const auto full = run_kosa(input, "", {"--netcdf"});
  ASSERT_EQ(full.status, 0) << full.err;
  const std::string dir = absolute(test::fresh_directory("interrupted"));
  const int status = run_and_interrupt(input, dir, {"--netcdf", "--write-restart", "case.nml"},
                                       " umax ");  // the last line of the output time at 300 s
  ASSERT_EQ(status, 128 + SIGTERM) << read_file(dir + "/stderr.txt");
  EXPECT_NE(read_file(dir + "/stderr.txt").find("STOP interrupted by SIGTERM after step "), std::string::npos);
  NetcdfReader interrupted(dir + "/testcase.nc");
  ASSERT_TRUE(interrupted.ok());
  EXPECT_EQ(interrupted.text("", "status"), "interrupted");
  const auto continued = run_kosa(input, "", {"--netcdf", "--restart", dir + "/testcase.restart.nc"});
  ASSERT_EQ(continued.status, 0) << continued.err;

  NetcdfReader full_nc(full.workdir + "/testcase.nc"), continued_nc(continued.workdir + "/testcase.nc");
  const auto full_times = full_nc.doubles("time"), continued_times = continued_nc.doubles("time");
  ASSERT_GE(continued_times.size(), 2u);
  // The first output time of the continuation is where the run was stopped:
  // almost always between the output times at 300 s and 600 s (where the
  // signal arrives depends on the machine; any step is handled the same way).
  const double stopped_at = continued_times.front();
  EXPECT_GE(stopped_at, 300.0);
  std::cout << "interrupted at " << stopped_at << " s\n";
  std::size_t first = 0;
  while (first < full_times.size() && full_times[first] <= stopped_at) ++first;
  const std::size_t skipped = stopped_at == full_times[first - 1] ? 0 : 1;  // not an output time of the full run
  ASSERT_EQ(continued_times.size() - skipped, full_times.size() - first + (skipped == 0 ? 1 : 0));
  const std::size_t from_full = skipped == 0 ? first - 1 : first;
  for (std::size_t t = from_full; t < full_times.size(); ++t) {
    const std::size_t u = t - from_full + skipped;
    ASSERT_EQ(continued_times[u], full_times[t]);
    for (const std::string& name : full_nc.fields()) {
      ASSERT_EQ(full_nc.field(name, t), continued_nc.field(name, u)) << name << " at " << full_times[t] << " s";
    }
  }
  // And the data file: the continuation's records after its first output
  // time are the uninterrupted run's from the same time on.
  const std::string full_dat = read_file(full.workdir + "/testcase.dat");
  const std::string continued_dat = read_file(continued.workdir + "/testcase.dat");
  const std::size_t per_time = full_dat.size() / full_times.size();
  EXPECT_EQ(continued_dat.substr(skipped * per_time), full_dat.substr(from_full * per_time));
}

}  // namespace
}  // namespace kosa
