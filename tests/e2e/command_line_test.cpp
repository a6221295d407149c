// The command line seen from outside: file argument, "-", --help, --version,
// usage errors and unreadable files, with their exit statuses and messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/version.h"
#include "support/run_kosa.h"
#include "support/terminal_run.h"

namespace kosa {
namespace {

using test::fresh_directory;
using test::namelist;
using test::read_file;
using test::run_kosa;

// Ends in its own newline because CommandLineUsage compares the whole of standard error with the
// message, a newline and this text; any further output there fails the test.
const char* const kUsage = "usage: kosa [OPTION]... [NAMELIST]   (kosa --help for the options)\n";

// The casename decides the names of the output files, so the tests look for small.ctl and
// small.dat; a new casename here must be changed in those checks too.
std::string small_case() {
  return namelist({{"experiment", "casename = 'small'"}, {"grid_run", "nx=21, nz=12, timend=20, plot=10"}});
}

// Binary mode keeps the bytes as given, and an existing file of that name is replaced.
void write(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// True for a directory as well as a file, and false whenever stat fails, whatever the reason.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The namelist from a file, from "-" and from standard input give the same
// run, byte for byte, on the console and on disk.
TEST(CommandLine, FileArgumentAndDashRunLikeStandardInput) {
  // The reference run for both comparisons below. It has to succeed first, since its console text
  // and files are what the others are measured against.
  const auto piped = run_kosa(small_case());
  ASSERT_EQ(piped.status, 0) << piped.err;

  const std::string dir = fresh_directory("file_arg");
  write(dir + "/case.nml", small_case());
  // Standard input is empty here, so the namelist can only have come from the file. The name is
  // relative to the run's working directory, where the output files are then expected.
  const auto from_file = run_kosa("", dir, {"case.nml"});
  EXPECT_EQ(from_file.status, 0) << from_file.err;
  EXPECT_EQ(from_file.out, piped.out);
  EXPECT_EQ(from_file.err, "");
  EXPECT_EQ(read_file(dir + "/small.ctl"), read_file(piped.workdir + "/small.ctl"));
  EXPECT_EQ(read_file(dir + "/small.dat"), read_file(piped.workdir + "/small.dat"));

  const auto dash = run_kosa(small_case(), "", {"-"});
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, piped.out);
  EXPECT_EQ(read_file(dash.workdir + "/small.dat"), read_file(piped.workdir + "/small.dat"));
}

TEST(CommandLine, HelpPrintsUsageAndOptionsAndRunsNothing) {
  for (const char* word : {"--help", "-h"}) {
    // A complete namelist waits on standard input, so the absence of small.ctl shows that the
    // option prevented the run, not that there was nothing to run.
    const auto r = run_kosa(small_case(), "", {word});
    EXPECT_EQ(r.status, 0) << word;
    EXPECT_EQ(r.err, "") << word;
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // output begins with this text.
    EXPECT_EQ(r.out.rfind("usage: kosa [OPTION]... [NAMELIST]\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  -h, --help "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("      --version "), std::string::npos) << r.out;
    EXPECT_FALSE(exists(r.workdir + "/small.ctl"));
  }
}

TEST(CommandLine, VersionPrintsNameAndVersion) {
  const auto r = run_kosa(small_case(), "", {"--version"});
  EXPECT_EQ(r.status, 0);
  // The literal pins the number itself and the next check ties it to version(), so a new version
  // number has to be entered here as well.
  EXPECT_EQ(r.out, "kosa 1.1.0\n");
  EXPECT_EQ(r.out, "kosa " + std::string(version()) + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(exists(r.workdir + "/small.dat"));
}

struct UsageError {
  const char* name;
  std::vector<std::string> args;
  const char* message;  // the first line on standard error
};

class CommandLineUsage : public ::testing::TestWithParam<UsageError> {};

// Both files and standard input hold a valid namelist, which leaves the arguments as the only
// reason for the run to fail.
TEST_P(CommandLineUsage, ExitsTwoWithOneLineOfUsageAndRunsNothing) {
  const UsageError& c = GetParam();
  const std::string dir = fresh_directory("usage");
  write(dir + "/a.nml", small_case());
  write(dir + "/b.nml", small_case());
  const auto r = run_kosa(small_case(), dir, c.args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(c.message) + "\n" + kUsage);
  EXPECT_FALSE(exists(dir + "/small.ctl"));
  EXPECT_FALSE(exists(dir + "/small.dat"));
}

// The names become parts of the test names, so they must be unique and hold only letters, digits
// and underscores. RestartTwice mixes the two spellings, a separate value and one after "=", to
// show that they count as the same option.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineUsage,
    ::testing::Values(UsageError{"UnknownOption", {"--bogus"}, "kosa: unknown option '--bogus'"},
                      UsageError{"UnknownShortOption", {"-q", "a.nml"}, "kosa: unknown option '-q'"},
                      UsageError{"SecondFile", {"a.nml", "b.nml"}, "kosa: one namelist only: 'a.nml' and 'b.nml'"},
                      UsageError{"ValueOnAFlag", {"--help=yes"}, "kosa: option '--help' takes no value"},
                      UsageError{"EmptyNamelistName", {""}, "kosa: the namelist file name is empty"},
                      UsageError{"RestartTwice",
                                 {"--restart", "a.nc", "--restart=b.nc"},
                                 "kosa: option '--restart' given twice: 'a.nc' and 'b.nc'"},
                      UsageError{"ParametersFormat",
                                 {"--parameters=xml"},
                                 "kosa: option '--parameters' takes json or markdown, not 'xml'"}),
    [](const ::testing::TestParamInfo<UsageError>& info) { return std::string(info.param.name); });

// The status is 2 as for a usage error, but the whole of standard error is the one fatal line,
// with no usage text after it.
TEST(CommandLine, AMissingOrUnreadableNamelistIsAFatalErrorNamingIt) {
  const std::string dir = fresh_directory("missing");
  ::mkdir((dir + "/adir").c_str(), 0755);
  struct Case {
    const char* arg;
    const char* err;
  };
  // Three different failures: a name that does not exist, a directory, and a device that would
  // deliver zero bytes without end if it were read.
  for (const Case& c :
       {Case{"missing.nml", "kosa: fatal: cannot open namelist missing.nml: No such file or directory\n"},
        Case{"adir", "kosa: fatal: cannot open namelist adir: Is a directory\n"},
        Case{"/dev/zero",
             "kosa: fatal: cannot open namelist /dev/zero: it is a character device, not a namelist file\n"}}) {
    const auto r = run_kosa(small_case(), dir, {c.arg});
    EXPECT_EQ(r.status, 2) << c.arg;
    EXPECT_EQ(r.out, "") << c.arg;
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_FALSE(exists(dir + "/small.ctl"));
}

// Input without end (or longer than any namelist) is refused once it passes
// 16 MiB, instead of being read for ever.
TEST(CommandLine, InputLongerThanAnyNamelistIsRefused) {
  const std::string dir = fresh_directory("long_input");
  {
    std::ofstream f(dir + "/long.nml", std::ios::binary);
    const std::string blanks(1 << 20, ' ');
    // The count runs from 0 to 16 inclusive, which makes 17 blocks of 1 MiB, one more than the
    // limit.
    for (int n = 0; n <= 16; ++n) f << blanks;
  }
  const auto r = run_kosa("", dir, {"long.nml"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kosa: fatal: cannot read namelist long.nml: more than 16 MiB, longer than any namelist\n");
  std::filesystem::remove(dir + "/long.nml");
}

// A syntax error names the file the namelist came from, not standard input.
TEST(CommandLine, NamelistErrorsNameTheFile) {
  const std::string dir = fresh_directory("bad_file");
  // nx takes a whole number, so 1.5 makes the reading of grid_run fail.
  write(dir + "/bad.nml", namelist({{"grid_run", "nx = 1.5"}}));
  const auto r = run_kosa("", dir, {"bad.nml"});
  EXPECT_EQ(r.status, 2);
  // Only the first line is compared; the details that follow it are left open.
  EXPECT_EQ(r.err.rfind("kosa: fatal: error reading namelist group grid_run from bad.nml\n", 0), 0u) << r.err;
  const auto piped = run_kosa(namelist({{"grid_run", "nx = 1.5"}}));
  EXPECT_EQ(piped.err.rfind("kosa: fatal: error reading namelist group grid_run from standard input\n", 0), 0u)
      << piped.err;
}

// Typed at a terminal, the namelist is announced as read from standard input;
// the run's standard output is the same as from a pipe.
TEST(CommandLine, SaysOnStandardErrorWhenReadingATerminal) {
  const auto piped = run_kosa(small_case());
  const std::string dir = fresh_directory("tty_in");
  test::OnTerminal tty;
  // Only input and error are put on the terminal. The announcement is therefore looked for in
  // r.terminal, while r.out can still be compared with the piped run.
  tty.in = true;
  tty.err = true;
  // The byte 0x04 is Ctrl-D, which a terminal in its usual line mode takes as end of input when it
  // comes at the start of a line.
  const auto r = test::run_kosa_on_terminal("", dir, {}, tty, small_case() + "\x04");
  EXPECT_EQ(r.status, 0) << r.terminal;
  EXPECT_NE(r.terminal.find("kosa: reading the namelist from standard input"), std::string::npos) << r.terminal;
  EXPECT_EQ(r.out, piped.out);
  // The counterpart of the check above: with a pipe as input there is no announcement.
  EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace kosa
