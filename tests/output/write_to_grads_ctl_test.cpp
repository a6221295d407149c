// The control file: its fixed text, the time axis rules, the optional lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/output_file.h"
#include "output/grads.h"
#include "support/run_kosa.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

// The subtraction is unsigned, so a name of more than 80 characters would wrap to a huge count and
// make std::string throw.
std::string padded(const std::string& name) { return name + std::string(80 - name.size(), ' '); }

// Lines of a text whose every line ends in CR LF; a stray byte fails the test.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A lone CR or LF does not end a line; it stays inside the returned line and shows up when the
    // caller compares it.
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      // A non-fatal failure, since a function that returns a value cannot use ASSERT. The break is
      // needed as well: npos + 2 wraps round to 1 and the loop would start over near the
      // beginning.
      ADD_FAILURE() << "unterminated last line: " << text.substr(pos);
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    // Steps over both bytes of the CR LF. After the final one pos equals the size, so no empty
    // line is added at the end.
    pos = end + 2;
  }
  return lines;
}

// The default run's state at the end: 101 x 84 points, 25 output times of
// 10 fields, the sea breeze with v on.
struct ControlFile : ::testing::Test {
  test::StateFixture f;
  // Bound to f's member, so f has to stay declared before it.
  ModelState& s = f.s;
  std::string path;

  void SetUp() override {
    path = test::fresh_directory("ctl") + "/testcase.ctl";
    s.grads.datfile = padded("testcase.dat");
    // No data file is written in these tests, so the count of output times and the count of fields
    // are set by hand. A test that changes the switches below sets nvars to match.
    s.grads.nwrite = 25;
    s.grads.nvars = 10;
    s.vwind.ivflag = 1;
    s.seabreeze_case.iseabreeze = 1;
  }
  // Writes the control file; returns its lines and leaves the console text in `console`.
  std::vector<std::string> write(int nxg = 101, int nzg = 84, int nplot = 300) {
    // The writer closes the file itself, so it can be read back straight after the call and
    // write() can be repeated within one test.
    s.units.ctl->open(path);
    write_to_grads_ctl(s, nxg, nzg, nplot);
    console = f.take_output();
    return crlf_lines(test::read_file(path));
  }
  std::string console;
};

TEST_F(ControlFile, DefaultRunDeclaresItsGridTimesAndFields) {
  auto lines = write();
  // Seven lines up to ZDEF, one line for each of the 84 - 2 = 82 interior levels, then TDEF and
  // VARS, ten fields and ENDVARS: 102 in all. It is an ASSERT because the checks below index into
  // the lines.
  ASSERT_EQ(lines.size(), 7u + 82u + 2u + 10u + 1u);
  // The grid is declared without its border points, so 101 columns give XDEF 99. Both axes are in
  // kilometres and start half a spacing in: 0.5 for a dx of 1 km, 0.125 for a dz of 0.25 km.
  const std::vector<std::string> head = {
      "DSET ^" + padded("testcase.dat"),
      "TITLE KOSA demo simulation",
      "OPTIONS sequential",
      "UNDEF -9.99E33",
      "XDEF  99 LINEAR    0.50000   1.00000",
      "YDEF 1 LINEAR 1.0 1.0",
      "ZDEF  82 levels",
      "     0.125",
      "     0.375",
  };
  for (std::size_t n = 0; n < head.size(); ++n) EXPECT_EQ(lines[n], head[n]);
  // The last of the 82 levels lies at (82 - 0.5) * 0.25 = 20.375 km.
  EXPECT_EQ(lines[7 + 81], "    20.375");
  const std::vector<std::string> tail = {
      "TDEF    25 LINEAR 00:00Z01JAN2000   5mn",
      "VARS   10",
      "u   82 00   horizontal velocity",
      "up  82 00   pert horizontal velocity",
      "v   82 00   north-south velocity",
      "w   82 00   vertical velocity",
      "th  82 00   potential temperature",
      "thp  82 00   pert potential temperature",
      "pi  82 00   ndim pressure",
      "pip  82 00  pert ndim pressure",
      "ppmb  82 00  pert pressure in millibars",
      "sb_hsrc  82 00  seabreeze heat source",
      "ENDVARS",
  };
  for (std::size_t n = 0; n < tail.size(); ++n) EXPECT_EQ(lines[7 + 82 + n], tail[n]);
  // The console shows the full grid, 101 by 84, where the file declares the interior 99 by 82.
  EXPECT_EQ(console, "  writing grads control file\r\n  nxg=  101  nzg=  84  gradstinc  5.\r\n");
}

TEST_F(ControlFile, IsClosedWhenWritten) {
  write();
  EXPECT_FALSE(s.units.ctl->is_open());
}

// The data records carry values and no names, so a field is found by its place in this list, and a
// line out of order would label the wrong data. The pressure switch adds nine fields, the
// streamfunction and the heat source one each; with the ten of the default run that makes 21.
TEST_F(ControlFile, EveryOptionOnListsAllTwentyOneFieldsInDataFileOrder) {
  s.blktr.ipressure = 1;
  s.strfcn_case.istrfcn = 1;
  s.heatsrc_case.ihsrc = 1;
  s.grads.nvars = 21;
  auto lines = write(23, 12);
  const std::vector<std::string> vars = {
      "VARS   21",
      "u   10 00   horizontal velocity",
      "up  10 00   pert horizontal velocity",
      "v   10 00   north-south velocity",
      "w   10 00   vertical velocity",
      "th  10 00   potential temperature",
      "thp  10 00   pert potential temperature",
      "pi  10 00   ndim pressure",
      "pip  10 00  pert ndim pressure",
      "ppmb  10 00  pert pressure in millibars",
      "pbyc  10 00  buoyancy pressure in millibars",
      "pdyn  10 00  dynamic pressure in millibars",
      "ptot  10 00  total pressure in millibars",
      "dudtd  10 00  U acceleration - dynamic",
      "dudtb  10 00  U acceleration - buoyancy",
      "dudtt  10 00  U acceleration - total",
      "dwdtd  10 00  W acceleration - dynamic",
      "dwdtb  10 00  W acceleration - buoyancy",
      "dwdtt  10 00  W acceleration - total",
      "str  10 00  streamfunction",
      "hsrc  10 00  heat source",
      "sb_hsrc  10 00  seabreeze heat source",
      "ENDVARS",
  };
  ASSERT_GE(lines.size(), vars.size());
  // Counted back from the end, so the comparison does not depend on how many level lines come
  // before. The size check above keeps the start iterator inside the vector.
  const std::vector<std::string> end(lines.end() - static_cast<long>(vars.size()), lines.end());
  EXPECT_EQ(end, vars);
}

TEST_F(ControlFile, NoOptionListsTheEightAlwaysWrittenFields) {
  s.vwind.ivflag = 0;
  s.seabreeze_case.iseabreeze = 0;
  s.grads.nvars = 8;
  auto lines = write(21, 12);
  const std::vector<std::string> vars = {
      "VARS    8",
      "u   10 00   horizontal velocity",
      "up  10 00   pert horizontal velocity",
      "w   10 00   vertical velocity",
      "th  10 00   potential temperature",
      "thp  10 00   pert potential temperature",
      "pi  10 00   ndim pressure",
      "pip  10 00  pert ndim pressure",
      "ppmb  10 00  pert pressure in millibars",
      "ENDVARS",
  };
  const std::vector<std::string> end(lines.end() - static_cast<long>(vars.size()), lines.end());
  EXPECT_EQ(end, vars);
}

struct TimeStepCase {
  const char* name;
  float dt;
  int nplot;
  const char* gradstinc;  // as the console line shows it
  bool warning;
  const char* tdef;
};

class TimeAxis : public ControlFile, public ::testing::WithParamInterface<TimeStepCase> {};

// The step is nplot * dt / 60 minutes. The console shows it with its fraction, while the TDEF line
// takes the whole minutes, at least 1.
TEST_P(TimeAxis, StepIsTheOutputIntervalInWholeMinutesAtLeastOne) {
  const TimeStepCase& c = GetParam();
  s.grids.dt = c.dt;
  auto lines = write(101, 84, c.nplot);
  std::string expected =
      "  writing grads control file\r\n  nxg=  101  nzg=  84  gradstinc  " + std::string(c.gradstinc) + "\r\n";
  // The console text is compared whole, so a warning that is missing, or one printed for a step of
  // a minute or more, fails the case.
  if (c.warning) {
    expected +=
        "  *** WARNING - since plotting interval less than one minute, GrADS will not report time correctly.\r\n"
        "  *** Plot interval recorded as 1 min in control file\r\n";
  }
  EXPECT_EQ(console, expected);
  ASSERT_GT(lines.size(), 90u);
  EXPECT_EQ(lines[7 + 82], c.tdef);
}

// With dt 1 s, 90 steps are 1.5 minutes and give 1mn, where rounding would give 2mn. With dt 3 s,
// 33 steps are 99 s, or 1.65 minutes, and also give 1mn. Steps of 0.5 and 0 minutes are raised to
// 1mn and bring the warning.
INSTANTIATE_TEST_SUITE_P(
    Intervals, TimeAxis,
    ::testing::Values(
        TimeStepCase{"five_minutes", 1.0f, 300, "5.", false, "TDEF    25 LINEAR 00:00Z01JAN2000   5mn"},
        TimeStepCase{"half_minute", 1.0f, 30, "0.5", true, "TDEF    25 LINEAR 00:00Z01JAN2000   1mn"},
        TimeStepCase{"truncated_not_rounded", 1.0f, 90, "1.5", false, "TDEF    25 LINEAR 00:00Z01JAN2000   1mn"},
        TimeStepCase{"outputs_actually_made", 3.0f, 33, "1.65", false, "TDEF    25 LINEAR 00:00Z01JAN2000   1mn"},
        TimeStepCase{"nplot_zero", 1.0f, 0, "0.", true, "TDEF    25 LINEAR 00:00Z01JAN2000   1mn"},
        TimeStepCase{"widest_fitting_step", 60.0f, 999, "999.", false, "TDEF    25 LINEAR 00:00Z01JAN2000 999mn"},
        // A step too wide for its three columns is written in full, not as asterisks.
        TimeStepCase{"step_in_full", 60.0f, 1000, "1000.", false, "TDEF    25 LINEAR 00:00Z01JAN2000 1000mn"},
        // 60 * 2^40 s times 2^30 steps is 2^70 minutes: beyond any integer, saturated.
        TimeStepCase{"huge_step_saturates", 65970697666560.0f, 1073741824, "1.1805916E+21", false,
                     "TDEF    25 LINEAR 00:00Z01JAN2000 2147483647mn"}),
    [](const auto& info) { return std::string(info.param.name); });

// 99999 is the largest count that fits the five columns. One more pushes the rest of the line a
// column to the right and loses no digit.
TEST_F(ControlFile, TimeCountTooWideForFiveColumnsIsWrittenInFull) {
  for (const auto& [nwrite, tdef] :
       std::vector<std::pair<int, std::string>>{{1, "TDEF     1 LINEAR 00:00Z01JAN2000   5mn"},
                                                {99999, "TDEF 99999 LINEAR 00:00Z01JAN2000   5mn"},
                                                {100000, "TDEF 100000 LINEAR 00:00Z01JAN2000   5mn"}}) {
    s.grads.nwrite = nwrite;
    EXPECT_EQ(write()[7 + 82], tdef);
  }
}

struct ByteswapCase {
  float byteswap;
  bool declared;
};

class Byteswap : public ControlFile, public ::testing::WithParamInterface<ByteswapCase> {};

TEST_P(Byteswap, OnlyExactlyOneDeclaresTheDataSwappedBetweenUndefAndXdef) {
  s.grads.byteswap = GetParam().byteswap;
  auto lines = write();
  ASSERT_GT(lines.size(), 5u);
  EXPECT_EQ(lines[3], "UNDEF -9.99E33");
  // The extra line goes in at index 4 and moves XDEF and everything after it down by one.
  EXPECT_EQ(lines[4], GetParam().declared ? "OPTIONS byteswapped" : "XDEF  99 LINEAR    0.50000   1.00000");
  EXPECT_EQ(lines.size(), 102u + (GetParam().declared ? 1u : 0u));
}

INSTANTIATE_TEST_SUITE_P(Values, Byteswap,
                         ::testing::Values(ByteswapCase{0.0f, false}, ByteswapCase{1.0f, true},
                                           ByteswapCase{2.0f, false}, ByteswapCase{0.5f, false}),
                         [](const auto& info) {
                           // Values other than 0, 1 and 2 are named Half. A further value needs a
                           // name of its own here, since gtest does not accept two tests of one
                           // name in a suite.
                           const float b = info.param.byteswap;
                           return b == 0.0f ? "Zero" : b == 1.0f ? "One" : b == 2.0f ? "Two" : "Half";
                         });

// Three levels less the two at the borders leave one. Its height stands on the ZDEF line and no
// level lines follow, so TDEF is already at index 7.
TEST_F(ControlFile, SingleLevelCarriesItsHeightOnTheZdefLine) {
  s.grads.nwrite = 3;
  auto lines = write(5, 3, 300);
  ASSERT_EQ(lines.size(), 7u + 2u + 10u + 1u);
  EXPECT_EQ(lines[4], "XDEF   3 LINEAR    0.50000   1.00000");
  EXPECT_EQ(lines[6], "ZDEF   1 levels     0.125");
  EXPECT_EQ(lines[7], "TDEF     3 LINEAR 00:00Z01JAN2000   5mn");
  EXPECT_EQ(lines[9], "u    1 00   horizontal velocity");
}

TEST_F(ControlFile, TwoLevelsKeepOneLevelLineEach) {
  // 100 m puts the two levels at 50 m and 150 m, written as 0.050 and 0.150 km.
  s.grids.dz = 100.0f;
  auto lines = write(5, 4, 300);
  ASSERT_GT(lines.size(), 9u);
  EXPECT_EQ(lines[6], "ZDEF   2 levels");
  EXPECT_EQ(lines[7], "     0.050");
  EXPECT_EQ(lines[8], "     0.150");
  EXPECT_EQ(lines[9].substr(0, 5), "TDEF ");
}

// Fields that stay apart for every spacing: dx of 1000 km and more would
// fill its field and run into the one before; levels less than a metre apart
// take the decimals that keep them rising, as GrADS wants them.
TEST_F(ControlFile, AxesStayReadableAtExtremeSpacings) {
  // 2000 km, so the axis starts at 1000 km and both numbers need four digits before the point.
  s.grids.dx = 2.0e6f;
  s.grids.dz = 0.5f;
  auto lines = write(5, 6, 300);
  ASSERT_GT(lines.size(), 11u);
  EXPECT_EQ(lines[4], "XDEF   3 LINEAR 1000.00000 2000.00000");
  EXPECT_EQ(lines[6], "ZDEF   4 levels");
  EXPECT_EQ(lines[7], "     0.0003");  // 0.25 m: at three decimals all four levels would be 0.000 or 0.001
  EXPECT_EQ(lines[8], "     0.0008");
  // The fourth level, 3.5 * 0.5 m = 1.75 m, rounded to four decimals of a kilometre.
  EXPECT_EQ(lines[10], "     0.0018");
}

TEST_F(ControlFile, DsetLineIsEightySixCharactersWhateverTheCaseName) {
  // "DSET ^" is 6 characters and the padded name 80. The longest name here, 76 + 4 characters,
  // fills the 80 without any padding.
  for (const std::string& name : std::vector<std::string>{"a.dat", "testcase.dat", std::string(76, 'x') + ".dat"}) {
    s.grads.datfile = padded(name);
    const std::string dset = write()[0];
    EXPECT_EQ(dset.size(), 86u);
    EXPECT_EQ(dset, "DSET ^" + padded(name));
  }
}

// The head of the text is kept from one output time to the next: a change
// of anything it is made from between two texts of one state gives the
// text a fresh state makes.
TEST(ControlFileHead, FollowsEveryChangeOfWhatItIsMadeFrom) {
  struct Change {
    const char* what;
    // The grid size is passed as arguments and is not part of the state, so a change gets
    // references to both numbers besides the state.
    void (*apply)(ModelState& s, int& nxg, int& nzg);
  };
  const Change changes[] = {
      {"nothing", [](ModelState&, int&, int&) {}},
      {"nxg", [](ModelState&, int& nxg, int&) { nxg = 9; }},
      {"nzg", [](ModelState&, int&, int& nzg) { nzg = 7; }},
      {"dx", [](ModelState& s, int&, int&) { s.grids.dx = 500.0f; }},
      {"dz", [](ModelState& s, int&, int&) { s.grids.dz = 0.5f; }},
      {"byteswap", [](ModelState& s, int&, int&) { s.grads.byteswap = 1.0f; }},
      {"datfile", [](ModelState& s, int&, int&) { s.grads.datfile = padded("other.dat"); }},
  };
  // Both states get the same explicit values, so they differ only in whether a text was made
  // before. A value in the table of changes must differ from the one set here, or its case tests
  // nothing.
  const auto start = [](ModelState& s) {
    s.grads.datfile = padded("testcase.dat");
    s.grads.nwrite = 3;
    s.grads.nvars = 8;
    s.grids.dx = 1000.0f;
    s.grids.dz = 250.0f;
    s.grads.byteswap = 0.0f;
  };
  for (const Change& c : changes) {
    // New states for every change, so that a failure belongs to the one change named in its
    // message.
    test::StateFixture kept, fresh;
    start(kept.s);
    start(fresh.s);
    int nxg = 6, nzg = 5, fresh_nxg = 6, fresh_nzg = 5;
    (void)grads_ctl_text(kept.s, nxg, nzg, 300);
    // The kept state has made one text by now and the fresh one has not. A head wrongly reused
    // after the change would differ from the fresh text below.
    c.apply(kept.s, nxg, nzg);
    c.apply(fresh.s, fresh_nxg, fresh_nzg);
    EXPECT_EQ(grads_ctl_text(kept.s, nxg, nzg, 300), grads_ctl_text(fresh.s, fresh_nxg, fresh_nzg, 300)) << c.what;
  }
}

}  // namespace
}  // namespace kosa

namespace kosa {
namespace {

// A continued run's time axis starts at its restart time, in whole minutes;
// a run from rest at 00:00Z01JAN2000 as always.
TEST(ControlFileTimeAxis, StartsAtTheFirstOutputTime) {
  test::StateFixture f;
  f.grid(5, 4);
  f.s.grads.nwrite = 3;
  f.s.grads.nvars = 8;
  // Seconds short of a whole minute are dropped: 3659 s is 60 minutes and 59 s, hence 01:00. 40
  // days and 5400 s pass the 31 days of January and reach 10 February at 01:30.
  const struct {
    float first_time;
    const char* line;
  } cases[] = {
      {0.0f, "TDEF     3 LINEAR 00:00Z01JAN2000   5mn\r\n"},
      {3600.0f, "TDEF     3 LINEAR 01:00Z01JAN2000   5mn\r\n"},
      {3659.0f, "TDEF     3 LINEAR 01:00Z01JAN2000   5mn\r\n"},
      {40.0f * 86400.0f + 5400.0f, "TDEF     3 LINEAR 01:30Z10FEB2000   5mn\r\n"},
      {366.0f * 86400.0f, "TDEF     3 LINEAR 00:00Z01JAN2001   5mn\r\n"},  // 2000 is a leap year
  };
  for (const auto& c : cases) {
    // One state serves all the cases, so the time axis also has to follow first_time when the same
    // state has made a text before.
    f.s.grads.first_time = c.first_time;
    const std::string text = grads_ctl_text(f.s, 5, 4, 300);
    EXPECT_NE(text.find(c.line), std::string::npos) << c.first_time << ":\n" << text;
  }
}

}  // namespace
}  // namespace kosa
