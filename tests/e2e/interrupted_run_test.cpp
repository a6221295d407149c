// A run that ends in mid-run, by a signal or a write error, leaves a data
// file complete up to its last complete output time and a control file that
// describes exactly that: GrADS reads the new run's values, never an earlier
// run's control file over the new data.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/background_run.h"
#include "output/data_records.h"
#include "output/grads_batch.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::namelist;

constexpr int kPoints = 19, kLevels = 10;  // the interior of 21 x 12
constexpr int kVars = 8;                   // a thermal alone: u up w th thp pi pip ppmb
constexpr long kBytesPerTime = static_cast<long>(kVars) * kLevels * (4 * kPoints + 8);
const char* const kVarNames[kVars] = {"u", "up", "w", "th", "thp", "pi", "pip", "ppmb"};

std::string right_justified(int v, int width) {
  std::string text = std::to_string(v);
  return std::string(text.size() < static_cast<std::size_t>(width) ? width - text.size() : 0, ' ') + text;
}

// A run of the same case with more variables (the sea breeze adds v and
// sb_hsrc: 10), complete, in `dir`.
void complete_earlier_run(const std::string& dir) {
  auto r = test::run_kosa(namelist({{"grid_run", "nx=21, nz=12, dt=1, timend=20, plot=10"}}), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(test::read_file(dir + "/testcase.ctl").find("VARS   10"), std::string::npos);
}

// The new run: a warm thermal output every 10 steps, far longer than any test waits.
std::string new_run(const char* timend = "100000") {
  static std::string grid;
  grid = std::string("nx=21, nz=12, dt=1, plot=10, timend=") + timend;
  return namelist({{"grid_run", grid.c_str()}, {"thermal", "ithermal=1"}, {"rotunno_seabreeze", "iseabreeze=0"}});
}

// The same run made complete after `times` output times, in a fresh directory.
std::string reference_run(int times) {
  const std::string timend = std::to_string((times - 1) * 10);
  auto r = test::run_kosa(new_run(timend.c_str()));
  EXPECT_EQ(r.status, 0) << r.err;
  return r.workdir;
}

// What `dir` holds is the pair of a complete run of `times` output times, and
// GrADS reads its values: the file sizes agree with the declared times, the
// files equal those of the run made complete at that time, and GrADS prints
// every field of the last time and thp of the first as the records hold them.
void expect_complete_pair(const std::string& dir, int times) {
  const std::string ctl = test::read_file(dir + "/testcase.ctl"), dat = test::read_file(dir + "/testcase.dat");
  EXPECT_NE(ctl.find("TDEF " + right_justified(times, 5) + " LINEAR"), std::string::npos) << ctl;
  EXPECT_NE(ctl.find("VARS    8\r\n"), std::string::npos) << ctl;
  ASSERT_EQ(static_cast<long>(dat.size()), times * kBytesPerTime);
  const std::string reference = reference_run(times);
  EXPECT_EQ(ctl, test::read_file(reference + "/testcase.ctl"));
  EXPECT_TRUE(dat == test::read_file(reference + "/testcase.dat")) << "the data differ from the run's own";

  std::string script = "'open testcase.ctl'\n'q file'\nsay result\n";
  for (const char* v : kVarNames) script += test::print_field(v, times, kPoints, kLevels, v);
  script += test::print_field("thp", 1, kPoints, kLevels, "first") + "'quit'\n";
  const std::string out = test::run_grads(dir, script);
  EXPECT_NE(out.find("Xsize = 19  Ysize = 1  Zsize = 10  Tsize = " + std::to_string(times)), std::string::npos) << out;
  EXPECT_NE(out.find("Number of Variables = 8"), std::string::npos) << out;
  const auto records = test::split_records(dat);
  for (int n = 0; n < kVars; ++n) {
    EXPECT_EQ(test::printed_values(out, kVarNames[n]), test::field_from_records(records, times, n + 1, kVars, kLevels))
        << kVarNames[n];
  }
  EXPECT_EQ(test::printed_values(out, "first"), test::field_from_records(records, 1, 5, kVars, kLevels));
}

// No new file of the run is left behind under another name.
void expect_no_stray_files(const std::string& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "testcase.ctl" || name == "testcase.dat" || name == "testcase.json" || name == "check.gs")
        << name;
  }
}

struct Interrupt {
  const char* name;
  int signal;
};

void PrintTo(const Interrupt& c, std::ostream* os) { *os << c.name; }

class InterruptedRun : public ::testing::TestWithParam<Interrupt> {};

TEST_P(InterruptedRun, StopsAtAStepBoundaryWithTheFilesCompleteAndAgreeing) {
  const Interrupt& c = GetParam();
  const std::string dir = test::fresh_directory("interrupted");
  complete_earlier_run(dir);
  test::BackgroundRun run(new_run(), dir);
  ASSERT_TRUE(run.wait_for_output("  done writing grads write number  3\r\n")) << run.finish().err;
  run.send(c.signal);
  const auto r = run.finish();
  ASSERT_TRUE(r.exited) << test::describe(r);
  EXPECT_EQ(r.status, 128 + c.signal);
  EXPECT_EQ(r.out.find("normal model stop"), std::string::npos);
  std::smatch m;
  const std::regex stop_text("STOP interrupted by " + std::string(c.name) +
                             " after step ([0-9]+) of 100000, at time ([0-9]+)\\.; ([0-9]+) output times written\n");
  ASSERT_TRUE(std::regex_match(r.err, m, stop_text)) << r.err;
  const int step = std::stoi(m[1]), times = std::stoi(m[3]);
  EXPECT_EQ(std::stoi(m[2]), step);  // the model time of step n is n dt
  EXPECT_EQ(times, step / 10 + 1);
  EXPECT_GE(times, 3);
  expect_complete_pair(dir, times);
  expect_no_stray_files(dir);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         ::testing::Values(Interrupt{"SIGTERM", SIGTERM}, Interrupt{"SIGINT", SIGINT},
                                           Interrupt{"SIGHUP", SIGHUP}),
                         [](const ::testing::TestParamInfo<Interrupt>& info) { return std::string(info.param.name); });

// A run blocked in a write to a reader that never reads (standard output to
// a full pipe) still ends when it is asked to: the write gives up, the run
// stops as interrupted, and the files on disk are complete and agree.
TEST(InterruptedRun, EndsWhileBlockedInAWriteToAFullPipe) {
  const std::string dir = test::fresh_directory("interrupted_blocked");
  test::BackgroundRun run(new_run(), dir, -1, true);
  ASSERT_TRUE(run.wait_until_blocked_on_output()) << run.finish().err;
  run.send(SIGTERM);
  const auto r = run.finish();
  ASSERT_TRUE(r.exited) << test::describe(r);
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_EQ(r.err, "STOP interrupted by SIGTERM while writing standard output\n");
  const std::string ctl = test::read_file(dir + "/testcase.ctl");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(ctl, m, std::regex("TDEF +([0-9]+) LINEAR"))) << ctl;
  expect_complete_pair(dir, std::stoi(m[1]));
  EXPECT_NE(test::read_file(dir + "/testcase.json").find("\"status\": \"interrupted\""), std::string::npos);
  expect_no_stray_files(dir);
}

// The fourth output time does not fit under the file-size limit: the write
// fails (SIGXFSZ is ignored, so it is an error and not the end of the
// process) and the data file is cut back to the three complete times.
TEST(WriteErrorInMidRun, CutsTheDataFileBackToItsLastCompleteOutputTime) {
  const std::string dir = test::fresh_directory("file_limit");
  complete_earlier_run(dir);
  test::BackgroundRun run(new_run(), dir, 3 * kBytesPerTime + kBytesPerTime / 2);
  const auto r = run.finish();
  ASSERT_TRUE(r.exited) << test::describe(r);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kosa: fatal: cannot write testcase.dat: File too large\n");
  EXPECT_EQ(r.out.find("normal model stop"), std::string::npos);
  expect_complete_pair(dir, 3);
  expect_no_stray_files(dir);
}

}  // namespace
}  // namespace kosa
