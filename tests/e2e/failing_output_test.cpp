// Output that the system refuses: every such run ends with status 2 and one
// diagnostic naming the file (or stream) and the operating system's reason,
// and never claims a normal end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/child_process.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::ChildOptions;
using test::Stream;

// Three output times (0, 2, 4 s) on a small sea-breeze grid.
std::string small_run() { return test::namelist({{"grid_run", "nx=21, nz=12, dt=1, timend=4, plot=2"}}); }

void link_to(const std::string& target, const std::string& path) {
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
}

struct FailingOutput {
  const char* name;
  std::function<void(const std::string& dir)> prepare;  // lays out the working directory
  ChildOptions options;
  const char* diagnostic;  // the whole of standard error
};

void PrintTo(const FailingOutput& c, std::ostream* os) { *os << c.name; }

class FailingOutputRun : public ::testing::TestWithParam<FailingOutput> {};

TEST_P(FailingOutputRun, EndsWithStatusTwoAndNamesTheFileAndTheReason) {
  const FailingOutput& c = GetParam();
  const std::string dir = test::fresh_directory("failing_output");
  c.prepare(dir);
  auto r = test::run_child(small_run(), dir, c.options);
  ::chmod(dir.c_str(), 0755);  // so that the directory can be removed again
  ASSERT_TRUE(r.exited) << test::describe(r);
  EXPECT_EQ(r.status, 2) << test::describe(r);
  EXPECT_EQ(r.err, c.diagnostic);
  EXPECT_EQ(r.out.find("normal model stop"), std::string::npos) << "a failed run announced a normal end";
}

ChildOptions with_stdout(Stream s) {
  ChildOptions o;
  o.out = s;
  return o;
}

ChildOptions as_nobody() {
  ChildOptions o;
  o.unprivileged = true;
  return o;
}

// Every file may grow to `bytes`.
ChildOptions files_limited_to(long bytes) {
  ChildOptions o;
  o.out = Stream::DevNull;  // the limit would cut the captured console too
  o.file_size_limit = bytes;
  return o;
}

void nothing(const std::string&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingOutputRun,
    ::testing::Values(
        // Run as an unprivileged user: root would write into it regardless.
        FailingOutput{"UnwritableDirectory", [](const std::string& d) { ::chmod(d.c_str(), 0555); }, as_nobody(),
                      "kosa: fatal: cannot create the lock file testcase.lock: Permission denied\n"},
        FailingOutput{"ControlFileNameIsADirectory",
                      [](const std::string& d) { ::mkdir((d + "/testcase.ctl").c_str(), 0755); },
                      {},
                      "kosa: fatal: cannot write testcase.ctl: it is a directory, not a regular file\n"},
        // A device is no place for output (and could not be cut back).
        FailingOutput{"DataFileIsAFullDevice",
                      [](const std::string& d) { link_to("/dev/full", d + "/testcase.dat"); },
                      {},
                      "kosa: fatal: cannot write testcase.dat: it is a character device, not a regular file\n"},
        FailingOutput{"ControlFileIsAFullDevice",
                      [](const std::string& d) { link_to("/dev/full", d + "/testcase.ctl"); },
                      {},
                      "kosa: fatal: cannot write testcase.ctl: it is a character device, not a regular file\n"},
        // The first output time does not fit: nothing is left behind.
        FailingOutput{"DataFileOverAFileSizeLimit", nothing, files_limited_to(4096),
                      "kosa: fatal: cannot write testcase.dat: File too large\n"},
        FailingOutput{"StandardOutputOnAFullDevice", nothing, with_stdout(Stream::DevFull),
                      "kosa: fatal: cannot write to standard output: No space left on device\n"},
        FailingOutput{"StandardOutputIntoAClosedPipe", nothing, with_stdout(Stream::ClosedPipe),
                      "kosa: fatal: cannot write to standard output: Broken pipe\n"},
        FailingOutput{"StandardOutputClosed", nothing, with_stdout(Stream::Closed),
                      "kosa: fatal: cannot write to standard output: Bad file descriptor\n"}),
    [](const ::testing::TestParamInfo<FailingOutput>& info) { return std::string(info.param.name); });

// With both console streams refused there is nobody left to tell, but the
// exit status still reports the failure.
TEST(FailingOutput, BothConsoleStreamsRefusedStillExitWithStatusTwo) {
  const std::string dir = test::fresh_directory("failing_output");
  ChildOptions o;
  o.out = Stream::DevFull;
  o.err = Stream::DevFull;
  auto r = test::run_child(small_run(), dir, o);
  ASSERT_TRUE(r.exited) << test::describe(r);
  EXPECT_EQ(r.status, 2);
}

// A standard stream closed from the start lends its descriptor to no output
// file: what is meant for it never lands in the control or data file.
TEST(FailingOutput, ClosedStandardErrorNeverWritesIntoTheOutputFiles) {
  const std::string dir = test::fresh_directory("failing_output");
  ChildOptions o;
  o.err = Stream::Closed;
  // The anelastic model has no linearised form: a stop after both files are open.
  auto r =
      test::run_child(test::namelist({{"grid_run", "nx=21, nz=12, timend=4"}, {"framework", "ianelastic=1"}}), dir, o);
  ASSERT_TRUE(r.exited) << test::describe(r);
  EXPECT_EQ(r.status, 2) << "the stop line cannot be written: " << test::describe(r);
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << "the run stopped before its first output time";
}

}  // namespace
}  // namespace kosa
