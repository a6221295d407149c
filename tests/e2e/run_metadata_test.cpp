// The run metadata file <casename>.json on real runs: the exact output times,
// the status a run ends with, and no file from a run that writes no output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/background_run.h"
#include "support/child_process.h"
#include "support/run_files.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::member;
using test::namelist;
using test::read_file;
using test::run_kosa;

// Whether `line` is a whole line of json, with or without a trailing comma.
bool has_line(const std::string& json, const std::string& line) {
  const std::string tag = "\n" + line;
  for (std::size_t at = json.find(tag); at != std::string::npos; at = json.find(tag, at + 1)) {
    const std::size_t end = at + tag.size();
    if (end < json.size() && (json[end] == '\n' || json.compare(end, 2, ",\n") == 0)) return true;
  }
  return false;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// "[0, 30, 60, ..., last]" for outputs every `step` seconds up to `last`.
std::string every(int step, int last) {
  std::string list = "[";
  for (int t = 0; t <= last; t += step) list += (t == 0 ? "" : ", ") + std::to_string(t) + ".0";
  return list + "]";
}

// A 15-minute cold bubble on a small grid: the density-current set-up.
std::string cold_bubble(const char* grid) {
  return namelist({{"experiment", "casename = 'bubble'"},
                   {"grid_run", grid},
                   {"environ", "bvpbl = 0., bvtropo = 0."},
                   {"thermal", "ithermal = 1, delt = -3., radx = 2000., radz = 2000., zcnt = 2000."},
                   {"rotunno_seabreeze", "iseabreeze = 0"}});
}

struct OutputTimes {
  const char* name;
  const char* grid;
  std::string times;  // the output_times member, exactly
};

class MetadataOutputTimes : public ::testing::TestWithParam<OutputTimes> {};

TEST_P(MetadataOutputTimes, ListsTheModelTimeOfEveryOutputInSeconds) {
  const OutputTimes& c = GetParam();
  const auto r = run_kosa(cold_bubble(c.grid));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string json = read_file(r.workdir + "/bubble.json");
  EXPECT_EQ(member(json, "output_times"), c.times);
  EXPECT_EQ(member(json, "status"), "\"completed\"");
  EXPECT_FALSE(exists(r.workdir + "/bubble.json.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MetadataOutputTimes,
    ::testing::Values(
        // Every 30 s: the control file can only say every minute.
        OutputTimes{"Plot30", "nx=41, nz=32, dx=200., dz=200., timend=900., plot=30.", every(30, 900)},
        // Every 90 s: the control file says every minute.
        OutputTimes{"Plot90", "nx=41, nz=32, dx=200., dz=200., timend=900., plot=90.", every(90, 900)},
        OutputTimes{"Plot300", "nx=41, nz=32, dx=200., dz=200., timend=1200., plot=300.", every(300, 1200)},
        // plot not a multiple of dt: the outputs fall every nplot*dt = 4 s.
        OutputTimes{"PlotNotAMultipleOfDt", "nx=21, nz=12, dt=2., timend=10., plot=5.", "[0.0, 4.0, 8.0]"},
        OutputTimes{"SubSecond", "nx=21, nz=12, dt=0.25, timend=1.5, plot=0.5", "[0.0, 0.5, 1.0, 1.5]"},
        // plot < dt: the initial state only.
        OutputTimes{"OnlyTheInitialState", "nx=21, nz=12, dt=2., timend=10., plot=1.", "[0.0]"}),
    [](const ::testing::TestParamInfo<OutputTimes>& info) { return std::string(info.param.name); });

TEST(RunMetadata, ACompletedRunHasNoStopTextAndTheDerivedValues) {
  const auto r = run_kosa(namelist({{"grid_run", "nx=21, nz=12, timend=20., plot=10."}}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string json = read_file(r.workdir + "/testcase.json");
  EXPECT_EQ(member(json, "status"), "\"completed\"");
  EXPECT_EQ(member(json, "stop_text"), "<absent>");
  EXPECT_EQ(member(json, "program"), "\"kosa\"");
  EXPECT_EQ(member(json, "version"), "\"1.1.0\"");
  EXPECT_EQ(member(json, "files"), "{\"ctl\": \"testcase.ctl\", \"dat\": \"testcase.dat\"}");
  for (const char* line :
       {"      \"nx\": {\"value\": 21, \"unit\": \"\"}", "      \"dt\": {\"value\": 1.0, \"unit\": \"s\"}",
        "      \"psurf\": {\"value\": 965.0, \"unit\": \"hPa\"}",
        "      \"sb_period\": {\"value\": 1.0, \"unit\": \"day\"}", "    \"steps\": 20", "    \"steps_per_output\": 10",
        "    \"fcor\": 0.00012630115", "    \"cases\": [\"rotunno_seabreeze\"]", "    \"coast_x\": 9500.0",
        "    {\"name\": \"v\", \"units\": \"m s-1\", \"long_name\": \"north-south velocity\"}"}) {
    EXPECT_TRUE(has_line(json, line)) << line << "\n" << json;
  }
}

// An error stop after the first output time: the status says stopped, with
// the stop text, and the output times written before it.
TEST(RunMetadata, AnErrorStopAfterTheFirstOutputIsRecordedWithItsText) {
  const auto r = run_kosa(namelist({{"grid_run", "nx=21, nz=12, timend=20., plot=10."},
                                    {"framework", "ianelastic = 1"},
                                    {"rotunno_seabreeze", "sb_linear = 0."}}));
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "STOP anelastic-not-set-up-for-V\n");
  const std::string json = read_file(r.workdir + "/testcase.json");
  EXPECT_EQ(member(json, "status"), "\"stopped\"");
  EXPECT_EQ(member(json, "stop_text"), "\"anelastic-not-set-up-for-V\"");
  EXPECT_EQ(member(json, "output_times"), "[0.0]");
}

// A stop before the first output time writes no metadata and leaves that of
// an earlier run as it was.
TEST(RunMetadata, AStopBeforeTheFirstOutputWritesNone) {
  const std::string dir = test::fresh_directory("no_output");
  {
    std::ofstream old(dir + "/testcase.json");
    old << "earlier run\n";
  }
  for (const char* body : {"iseabreeze = 0", "sb_period = 0."}) {
    const auto r = run_kosa(namelist({{"grid_run", "nx=21, nz=12"}, {"rotunno_seabreeze", body}}), dir);
    EXPECT_EQ(r.status, 1) << body;
    EXPECT_EQ(read_file(dir + "/testcase.json"), "earlier run\n") << body;
    EXPECT_FALSE(exists(dir + "/testcase.json.tmp"));
  }
  const std::string fresh = test::fresh_directory("no_output_fresh");
  const auto r = run_kosa(namelist({{"grid_run", "nx=21, nz=12"}, {"rotunno_seabreeze", "sb_period = 0."}}), fresh);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(exists(fresh + "/testcase.json"));
}

// A write failure in mid-run ends the run with status 2; the metadata says it
// stopped and why.
TEST(RunMetadata, AWriteFailureInMidRunIsRecordedAsStopped) {
  const std::string dir = test::fresh_directory("file_limit");
  test::ChildOptions o;
  o.file_size_limit = 500000;  // one output time of the default grid is 331 kB
  const auto r = test::run_child(namelist({{"grid_run", "timend=600."}}), dir, o);
  ASSERT_TRUE(r.exited) << test::describe(r);
  EXPECT_EQ(r.status, 2) << test::describe(r);
  const std::string json = read_file(dir + "/testcase.json");
  EXPECT_EQ(member(json, "status"), "\"stopped\"");
  EXPECT_EQ(member(json, "stop_text").rfind("\"cannot write", 0), 0u) << json;
  EXPECT_EQ(member(json, "output_times"), "[0.0]");
}

// A run whose fields stop being finite: the status says blown up, with the
// stop text, and the output times include the one that shows the blow-up.
TEST(RunMetadata, ABlowUpIsRecordedAsBlownUp) {
  const auto r = run_kosa(namelist({{"grid_run", "nx=41, nz=30, dz=100., timend=1800., plot=60."}}));
  ASSERT_EQ(r.status, 1) << r.err;
  const std::string json = read_file(r.workdir + "/testcase.json");
  EXPECT_EQ(member(json, "status"), "\"blown_up\"");
  const std::string text = member(json, "stop_text");
  EXPECT_EQ(text.rfind("\"model blown up at time ", 0), 0u) << text;
  EXPECT_NE(r.err.find("STOP " + text.substr(1, text.size() - 2) + "\n"), std::string::npos) << r.err;
  const std::string times = member(json, "output_times");
  EXPECT_EQ(times.rfind("[0.0, 60.0, ", 0), 0u) << times;
  EXPECT_NE(text.find("at time " + times.substr(times.rfind(", ") + 2, times.size() - times.rfind(", ") - 5)),
            std::string::npos)
      << "the last output time is the blow-up's: " << times << " / " << text;
}

// A run ended by SIGTERM after its first output times: the status says
// interrupted, with the stop text, and the exit status is 128 + 15.
TEST(RunMetadata, AnInterruptIsRecordedAsInterrupted) {
  const std::string dir = test::fresh_directory("interrupt");
  {
    std::ofstream f(dir + "/long.nml");
    f << namelist({{"grid_run", "timend = 864000., plot = 60."}});
  }
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(125);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::alarm(120);
    ::execl(KOSA_BINARY, KOSA_BINARY, "long.nml", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait for a few output times to be written, then interrupt.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (member(read_file(dir + "/testcase.json"), "output_times").find(", 180.0") == std::string::npos &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGTERM);
  int ws = 0;
  ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_EQ(WEXITSTATUS(ws), 128 + SIGTERM);
  const std::string json = read_file(dir + "/testcase.json");
  EXPECT_EQ(member(json, "status"), "\"interrupted\"");
  EXPECT_NE(member(json, "stop_text").find("SIGTERM"), std::string::npos) << member(json, "stop_text");
  EXPECT_EQ(member(json, "output_times").rfind("[0.0, 60.0, 120.0, 180.0", 0), 0u);
}

// A run whose metadata cannot take its last word (a directory now stands at
// its name) does not end as if all were well: the failure is reported with
// status 2, naming the file, whatever the run's own end.
TEST(RunMetadata, ALastWordThatCannotBeWrittenIsAFailure) {
  const std::string dir = test::fresh_directory("metadata_last_word");
  test::BackgroundRun run(namelist({{"grid_run", "nx=21, nz=12, dt=1, timend=1e7, plot=1e8"}}), dir);
  // Printed once the initial output time, its metadata included, is on disk.
  ASSERT_TRUE(run.wait_for_output(" plot interval ")) << run.finish().err;
  run.pause();
  ASSERT_EQ(::unlink((dir + "/testcase.json").c_str()), 0);
  ASSERT_EQ(::mkdir((dir + "/testcase.json").c_str(), 0755), 0);
  std::ofstream(dir + "/testcase.json/inside") << "x";
  run.send(SIGTERM);
  run.send(SIGCONT);
  const auto r = run.finish();
  ASSERT_TRUE(r.exited) << test::describe(r);
  EXPECT_EQ(r.status, 2) << test::describe(r);
  EXPECT_TRUE(r.err.ends_with("\nkosa: fatal: cannot replace testcase.json: Is a directory\n")) << r.err;
}

}  // namespace
}  // namespace kosa
