// Hostile and odd input: each gives its documented outcome or a clear error,
// and every run finishes by itself within bounds of time and memory (the
// child runs under an alarm, a CPU-time limit and a memory limit, so a hang or
// unbounded growth ends it by a signal and fails the test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "control/make_model_state.h"
#include "control/readnl.h"
#include "io/console.h"
#include "io/namelist.h"
#include "io/stop.h"
#include "state/model_state.h"
#include "support/child_process.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::namelist;

const std::string kErrorBlock =
    "  *********************************************** \r\n"
    "  THERE WAS AN ERROR READING THE INPUT NAMELIST.\r\n"
    "  The model will not run.\r\n"
    "  *********************************************** \r\n";

const std::string kBanner =
    "  =========================================== \r\n"
    "   normal model stop\r\n"
    "  =========================================== \r\n";

std::string repeated(const std::string& piece, std::size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (std::size_t n = 0; n < times; ++n) s += piece;
  return s;
}

// Bytes of every value, from a fixed sequence (the same on every run).
std::string garbage(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (auto& c : s) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

constexpr std::size_t kMiB = 1024 * 1024;
const char* const kSmallGrid = "nx=21, nz=12, dt=2, timend=4, plot=2";

// A configuration that stops with "no_case" right after the echo: the values
// read are shown and no model step runs.
std::string echo_only(const char* group, const std::string& text) {
  const std::string grid = std::string(group) == "grid_run" ? text : kSmallGrid;
  const std::string other = std::string(group) == "grid_run" ? "" : text;
  return namelist({{"grid_run", grid.c_str()}, {group, other.c_str()}, {"rotunno_seabreeze", "iseabreeze=0"}});
}

std::string fatal(const char* group, const std::string& block) {
  return "kosa: fatal: error reading namelist group " + std::string(group) + " from standard input\n" + block + "\n";
}

struct Hostile {
  const char* name;
  std::string input;
  int status;
  std::string err;       // the whole of standard error
  std::string out_line;  // a line standard output must hold (without its CR LF); empty: none
  std::string out;       // the whole of standard output, when not empty
};

void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

class HostileInput : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileInput, GivesItsOutcomeAndFinishesWithinBounds) {
  const Hostile& c = GetParam();
  const std::string dir = test::fresh_directory("hostile");
  auto r = test::run_child(c.input, dir);
  ASSERT_TRUE(r.exited) << test::describe(r);
  EXPECT_EQ(r.status, c.status) << test::describe(r);
  EXPECT_EQ(r.err, c.err);
  if (!c.out_line.empty()) {
    EXPECT_NE(r.out.find("\r\n" + c.out_line + "\r\n"), std::string::npos) << r.out;
  }
  if (!c.out.empty()) {
    EXPECT_EQ(r.out, c.out);
  }
}

// The value of byteswap as the echo shows it.
std::string byteswap_line(const char* shown) {
  return std::string("  BYTESWAP =  ") + shown + "  =1 if byteswapping needed";
}

// 1 + 2^-24 exactly: half-way between 1 and the next single-precision number.
const std::string kHalfway = "1.000000059604644775390625";

const std::string kNoCase = "STOP no_case\n";

std::string unclosed_string_input() {
  return namelist({{"experiment", "casename = 'never closed"}, {"grid_run", kSmallGrid}});
}

// The string runs to the end of the input, its line ends dropped; the case
// name holds its first 80 characters and the files are named after "never".
std::string unclosed_string_output() {
  std::string rest = unclosed_string_input();
  rest = rest.substr(rest.find('\'') + 1);
  std::string joined;
  for (char ch : rest) {
    if (ch != '\n') joined += ch;
  }
  const std::string pad(80 - 9, ' ');
  return " casename is " + joined.substr(0, 80) + "\r\n ctlfile is never.ctl" + pad + "\r\n datfile is never.dat" +
         pad + "\r\n" + kErrorBlock;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInput,
    ::testing::Values(
        Hostile{"EmptyInput", "", 1, "STOP error\n", "", kErrorBlock},
        // No group header anywhere: the search for the first group meets the end.
        Hostile{"BinaryGarbageOnly", garbage(kMiB), 1, "STOP error\n", "", kErrorBlock},
        Hostile{"BinaryGarbageInAGroup", "&experiment\n\x01\x02\x03 /\n" + garbage(4096), 2,
                fatal("experiment", "In line 2 of namelist experiment:\nBad name\n\x01\n^"), "", ""},
        // A NUL read into the context shows as a blank and does not cut the block short.
        Hostile{"NulInAGroup", std::string("&experiment\n\0 casename = 'x' /\n", 31), 2,
                fatal("experiment", "In line 2 of namelist experiment:\nBad name\n \n^"), "", ""},
        // Lines of several megabytes: a comment, and text before the first group.
        Hostile{"EightMegabyteComment",
                namelist({{"grid_run", (std::string(kSmallGrid) + " ! " + std::string(8 * kMiB, 'x')).c_str()}}), 0, "",
                "  NX =  21  number of horizontal grid points", ""},
        Hostile{"EightMegabyteLineBeforeTheFirstGroup",
                repeated("no group here ", 8 * kMiB / 14) + "\n" + namelist({{"grid_run", kSmallGrid}}), 0, "",
                "Namelist cooling_zone sucessfully read.", ""},
        // After 4 MiB of blanks the context holds 40 to 59 characters: here 44 blanks and the name.
        Hostile{"FourMegabytesOfBlanksBeforeAnUnknownName",
                namelist({{"grid_run", (std::string(4 * kMiB, ' ') + "dz2 = 1").c_str()}}), 2,
                fatal("grid_run", "In line 2 of namelist grid_run:\nNamelist variable 'dz2' not found\n" +
                                      std::string(44, ' ') + "dz2\n" + std::string(46, ' ') + "^"),
                "", ""},
        // Values of thousands of digits are read exactly, however long.
        Hostile{"ThousandsOfDigitsJustAboveHalfwayRoundUp",
                echo_only("numerics", "byteswap = " + kHalfway + std::string(5000, '0') + "1"), 1, kNoCase,
                byteswap_line("1.0000001"), ""},
        Hostile{"ThousandsOfDigitsExactlyHalfwayRoundToEven",
                echo_only("numerics", "byteswap = " + kHalfway + std::string(5000, '0')), 1, kNoCase,
                byteswap_line("1."), ""},
        // An infinity is read, and refused: no real of the model may be one.
        Hostile{"ThousandsOfDigitsBeyondTheRangeGiveInfinity",
                echo_only("numerics", "byteswap = 1" + std::string(5000, '0')), 1,
                "STOP byteswap must be a finite number\n", "Namelist framework sucessfully read.", ""},
        Hostile{"ThousandsOfZerosAfterThePointGiveZero",
                echo_only("numerics", "byteswap = 0." + std::string(5000, '0') + "1"), 1, kNoCase, byteswap_line("0."),
                ""},
        Hostile{"ThousandsOfDigitsScaledBackByTheExponent",
                echo_only("numerics", "byteswap = 1" + std::string(5000, '0') + "e-5000"), 1, kNoCase,
                byteswap_line("1."), ""},
        Hostile{"ExponentOfThousandsOfDigits", echo_only("numerics", "byteswap = -1e" + std::string(5000, '9')), 1,
                "STOP byteswap must be a finite number\n", "Namelist framework sucessfully read.", ""},
        Hostile{"IntegerAfterThousandsOfLeadingZeros", echo_only("grid_run", "nx = " + std::string(5000, '0') + "21"),
                1, kNoCase, "  NX =  21  number of horizontal grid points", ""},
        Hostile{"IntegerOfThousandsOfDigits", namelist({{"grid_run", ("nx = 1" + std::string(5000, '0')).c_str()}}), 2,
                fatal("grid_run", "Integer overflow while reading item 1"), "", ""},
        Hostile{"RepeatCountOfThousandsOfDigits",
                namelist({{"grid_run", ("nx = " + std::string(5000, '9') + "*21").c_str()}}), 2,
                fatal("grid_run", "Repeat count overflow in item 1 of list input"), "", ""},
        // A string of megabytes is cut to the 80 positions of the case name,
        // which then holds no blank: the files would be named just ".ctl" and
        // ".dat", and the name is refused.
        Hostile{"FourMegabyteString", echo_only("experiment", "casename = '" + std::string(4 * kMiB, 'a') + "'"), 1,
                "STOP casename too long: at most 76 characters before the first blank\n",
                " ctlfile is .ctl" + std::string(76, ' '), ""},
        Hostile{"StringThatNeverCloses", unclosed_string_input(), 1, "STOP error\n", "", unclosed_string_output()},
        // A repeated group is passed over while the next group is sought.
        Hostile{"GroupRepeated",
                "&experiment\n/\n&grid_run nx=21, nz=12 /\n&grid_run nx=999 /\n" +
                    namelist({{"rotunno_seabreeze", "iseabreeze=0"}})
                        .substr(std::string("&experiment\n/\n&grid_run\n/\n").size()),
                1, kNoCase, "  NX =  21  number of horizontal grid points", ""},
        // The last assignment of a variable wins.
        Hostile{"VariableAssignedTwice", echo_only("grid_run", "nx = 999, nz=12, nx = 21"), 1, kNoCase,
                "  NX =  21  number of horizontal grid points", ""}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// The whole namelist twice: the first copy configures the run, the second is
// never read, and the run ends normally.
TEST(HostileInput, WholeNamelistTwiceRunsTheFirstCopy) {
  const std::string once = namelist({{"grid_run", kSmallGrid}});
  const std::string twice = once + namelist({{"experiment", "casename = 'second'"}, {"grid_run", "nx=999"}});
  auto r = test::run_child(twice, test::fresh_directory("hostile"));
  ASSERT_TRUE(r.exited) << test::describe(r);
  ASSERT_EQ(r.status, 0) << test::describe(r);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind(" casename is testcase ", 0), 0u);
  EXPECT_NE(r.out.find("\r\n  NX =  21  number of horizontal grid points\r\n"), std::string::npos);
  ASSERT_GE(r.out.size(), kBanner.size());
  EXPECT_EQ(r.out.substr(r.out.size() - kBanner.size()), kBanner);
}

// ---- inputs found by fuzzing -----------------------------------------------

// What the configuration step may do with any input: return, stop with a
// short text, or end with a fatal diagnostic; a namelist diagnostic block
// keeps its four lines with the caret under the last character read.
void expect_clean_configuration(const std::string& input) {
  auto state = make_model_state();
  auto console = io::Console::capture();
  std::istringstream in(input);
  state->units.console = &console;
  state->units.input = &in;
  try {
    readnl(*state);
    // The arrays were made for the grid that was read.
    EXPECT_EQ(state->ptemp.th_now.levels(), state->dsize.nz);
    EXPECT_GE(state->ptemp.th_now.stride(), state->dsize.nx);
    EXPECT_EQ(state->base.tinit.size(), state->dsize.nz);
  } catch (const Stop& st) {
    EXPECT_TRUE(st.has_text);
    EXPECT_FALSE(st.text.empty());
    EXPECT_EQ(st.text.find('\n'), std::string::npos) << st.text;
  } catch (const FatalError& e) {
    const std::string what = e.what();
    const auto block = what.find("\nIn line ");
    if (block != std::string::npos) {
      std::vector<std::string> lines;
      std::istringstream ls(what.substr(block + 1));
      for (std::string l; std::getline(ls, l);) lines.push_back(l);
      ASSERT_EQ(lines.size(), 4u) << what;
      EXPECT_LE(lines[2].size(), 59u) << what;
      EXPECT_EQ(lines[3], std::string(lines[2].empty() ? 0 : lines[2].size() - 1, ' ') + "^") << what;
    }
  }
  const std::string& out = console.text();
  if (!out.empty()) {
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  }
}

// The same for the reader alone, with the groups and variables of its fuzzer.
void expect_clean_reads(const std::string& input) {
  std::istringstream in(input);
  io::NamelistReader reader(in);
  int count = 0, n = 0;
  float x = 0.0f, y = 0.0f;
  std::string name(80, ' '), tag(5, ' ');
  const io::NamelistVariable first[] = {{"count", &count}, {"x", &x}, {"name", &name}};
  const io::NamelistVariable second[] = {{"n", &n}, {"y_2$", &y}, {"tag", &tag}, {"name", &name}};
  const std::pair<const char*, std::span<const io::NamelistVariable>> reads[] = {
      {"alpha", first}, {"grid_run", second}, {"alpha", first}};
  for (const auto& [group, variables] : reads) {
    try {
      if (reader.read_group(group, variables) == io::GroupOutcome::end_of_input) break;
    } catch (const io::NamelistError& e) {
      const std::string what = e.what();
      if (what.rfind("In line ", 0) == 0) {
        EXPECT_EQ(std::count(what.begin(), what.end(), '\n'), 3) << what;
        EXPECT_EQ(what.back(), '^') << what;
      }
      break;
    }
  }
  EXPECT_EQ(name.size(), 80u);
  EXPECT_EQ(tag.size(), 5u);
}

TEST(FuzzRegressions, EveryKeptInputConfiguresCleanly) {
  const std::filesystem::path dir = test::source_path("tests/e2e/fuzz_regressions");
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string input = test::read_file(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    expect_clean_configuration(input);
    expect_clean_reads(input);
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no inputs in " << dir;
}

}  // namespace
}  // namespace kosa
