// The configuration on the real binary: name lines, confirmations, echo, stops, refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "control/memory_check.h"
#include "control/parameter_table.h"
#include "io/memory_limit.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::namelist;
using test::run_kosa;

// The text is forced to exactly 80 characters: a shorter one is filled with blanks, a longer one
// would be cut. "testcase" has 8 characters and so gains 72 blanks.
std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// The case name and the file stem are separate arguments because they differ once the name holds a
// blank: "my run" is echoed whole while its files are called my.ctl and my.dat. The suffix is
// joined before the padding, so the blanks follow ".ctl" and do not split the name.
std::string name_lines(const std::string& casename, const std::string& stem) {
  return " casename is " + padded(casename) + "\r\n ctlfile is " + padded(stem + ".ctl") + "\r\n datfile is " +
         padded(stem + ".dat") + "\r\n";
}

// An empty list gives an empty string, which stands for a run that stopped before it confirmed a
// group. The result is compared byte for byte with the console, so spelling and line ends must
// match what the program prints.
std::string confirmations(std::initializer_list<const char*> groups) {
  std::string text;
  for (const char* g : groups) text += std::string("Namelist ") + g + " sucessfully read.\r\n";
  return text;
}

// One line for every group but experiment, in reading order.
std::string all_confirmations() {
  // The list comes from the program's own parameter table, so a group added there is expected here
  // without an edit, in the table's order.
  std::string text;
  for (const ParameterGroup& group : parameter_groups()) {
    // The temporary string lives until the end of this statement, so the pointer taken from it is
    // still valid while confirmations copies the text.
    if (group.confirmed) text += confirmations({std::string(group.name).c_str()});
  }
  return text;
}
// This is built before main starts, so parameter_groups() has to work during static initialisation
// and must not rely on a global of another source file that may not be set up yet.
const std::string kAllConfirmations = all_confirmations();

// The blank before the line end is part of the expected output. The echo constants below are built
// from this one, so it has to stay defined above them.
const std::string kSeparator = "  ========================================= \r\n";

// These are the values in force when no group sets anything, so a changed default must be changed
// here too. Number forms matter: NX is an integer and shows as 101, DX is a real and shows as
// 1000. with its point.
const std::string kGeneralEcho = kSeparator + "  input parameters to KOSA model \r\n" + kSeparator +
                                 "  BYTESWAP =  0.  =1 if byteswapping needed\r\n"
                                 "  NX =  101  number of horizontal grid points\r\n"
                                 "  NZ =  84  number of vertical grid points\r\n"
                                 "  DX =  1000.  horizontal grid spacing (m)\r\n"
                                 "  DZ =  250.  vertical grid spacing (m)\r\n"
                                 "  DT =  1.  time step (s)\r\n"
                                 "  TIMEND =  7200.  model runtime (s)\r\n"
                                 "  PLOT =  300.  plotting interval (s)\r\n"
                                 "  IPRESSURE =  0  output pressure decomps \r\n"
                                 "  IANELASTIC =  0  anelastic=1 compressible=0\r\n"
                                 "  CSND =  50.  sound speed (m/s)\r\n"
                                 "  CSTAR =  50.  gravity wave speed for boundary (m/s)\r\n"
                                 "  DKX =  500.  horizontal diffusion (m*m/s)\r\n"
                                 "  DKZ =  100.  vertical diffusion (m*m/s)\r\n"
                                 "  EPS =  0.005  leapfrog time filter (ndim)\r\n"
                                 "  BVPBL =  0.01  PBL BV freq (1/s)\r\n"
                                 "  PBLD =  2000.  PBL depth (m)\r\n"
                                 "  BVTROPO =  0.01  free tropospheric BV freq (1/s)\r\n"
                                 "  TROPO =  12000.  tropopause height (m)\r\n"
                                 "  BVSTRAT =  0.02  stratospheric BV freq (1/s)\r\n"
                                 "  PSURF =  965.  surface pressure (mb)\r\n"
                                 "  USURF =  0.  surface wind speed (m/s)\r\n"
                                 "    1st layer shear  0.  (1/s); depth  3000.  m\r\n"
                                 "    2nd layer shear  0.  (1/s); depth  1500.  m\r\n"
                                 "    3rd layer shear  0.  (1/s)\r\n" +
                                 kSeparator;

// The sea breeze is active by default, so this block follows the general echo unless a test sets
// iseabreeze = 0. It closes with its own separator.
const std::string kSeabreezeEcho =
    "  Rotunno seabreeze heat source activated \r\n"
    "   SB_AMPL =  0.000175  heat source amplitude (K/s)\r\n"
    "   SB_X0 =  1000.  horizontal factor (m)\r\n"
    "   SB_Z0 =  1000.  vertical depth (m)\r\n"
    "   SB_PERIOD =  1.  source period (days)\r\n"
    "   SB_LATITUDE =  60.  latitude (degrees)\r\n"
    "   SB_LINEAR =  1.  1=linearize model \r\n" +
    kSeparator;

const std::string kErrorBlock =
    "  *********************************************** \r\n"
    "  THERE WAS AN ERROR READING THE INPUT NAMELIST.\r\n"
    "  The model will not run.\r\n"
    "  *********************************************** \r\n";

// Any entry counts, not just the control and data files, so a lock file or a half-written file
// left behind fails the check as well. A directory that does not exist throws.
bool no_files_in(const std::string& dir) { return std::filesystem::is_empty(dir); }

TEST(Configuration, EmptyGroupsGiveTheDefaultNameLinesConfirmationsAndEcho) {
  // Only the beginning of the output is compared, because a run with an active case goes on to
  // print its own progress after the echo.
  const auto r = run_kosa(namelist({}));
  const std::string expected = name_lines("testcase", "testcase") + kAllConfirmations + kGeneralEcho + kSeabreezeEcho;
  EXPECT_EQ(r.out.substr(0, expected.size()), expected);
  EXPECT_TRUE(std::filesystem::exists(r.workdir + "/testcase.ctl"));
  EXPECT_TRUE(std::filesystem::exists(r.workdir + "/testcase.dat"));
}

TEST(Configuration, NoActiveCaseStopsAfterTheWholeEchoWithoutFiles) {
  const auto r = run_kosa(namelist({{"rotunno_seabreeze", "iseabreeze = 0"}}));
  // Here the whole output is compared, not just its beginning: nothing may follow the request to
  // activate a case. The sea breeze block is absent because its switch is off.
  EXPECT_EQ(r.out, name_lines("testcase", "testcase") + kAllConfirmations + kGeneralEcho +
                       "  ***** NO CASE SPECIFIED IN NAMELIST ***** \r\n  Please activate a case. \r\n");
  EXPECT_EQ(r.err, "STOP no_case\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(no_files_in(r.workdir));
}

TEST(Configuration, InputEndingEarlyOrOutOfOrderStopsWithTheErrorBlock) {
  std::string swapped = namelist({});
  const auto framework = swapped.find("&framework\n/\n");
  // The 13 characters are the ten of &framework, the slash and two line ends. The removal must
  // come before the search for &environ, whose position shifts with it.
  swapped.erase(framework, 13);
  swapped.insert(swapped.find("&environ"), "&framework\n/\n");  // now after numerics
  // Groups are sought forwards only. In the swapped input the search for framework passes over
  // numerics, so framework is still confirmed, but numerics is then behind the reader and the
  // input runs out.
  const struct {
    std::string input;
    std::string confirmed;
  } cases[] = {
      {"&experiment\n/\n", ""},
      {swapped, confirmations({"grid_run", "framework"})},
  };
  for (const auto& c : cases) {
    const auto r = run_kosa(c.input);
    EXPECT_EQ(r.out, name_lines("testcase", "testcase") + c.confirmed + kErrorBlock);
    EXPECT_EQ(r.err, "STOP error\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(no_files_in(r.workdir));
  }
}

// The grid is sized when the run starts: the old build-time capacity
// (503 x 122), grids beyond it in both directions, and the large grid of the
// convergence series all run from the one build, and their files declare
// their grids.
TEST(Configuration, GridsOfAnySizeThatFitTheMemoryRun) {
  // The control file declares two points fewer than the grid in each direction, so nx = 503 gives
  // XDEF 501 and nz = 122 gives ZDEF 120. The blank after each number keeps 501 from matching a
  // longer number such as 5010.
  const struct {
    const char* grid;
    const char *nx_echo, *xdef, *zdef;
  } cases[] = {
      {"nx = 503, nz = 122", "  NX =  503  number of horizontal grid points\r\n", "XDEF 501 ", "ZDEF 120 "},
      {"nx = 504, nz = 123", "  NX =  504  number of horizontal grid points\r\n", "XDEF 502 ", "ZDEF 121 "},
      {"nx = 2050, nz = 258", "  NX =  2050  number of horizontal grid points\r\n", "XDEF 2048 ", "ZDEF 256 "},
  };
  for (const auto& c : cases) {
    // With the default dt of 1 s the run takes two steps and has outputs at 0 and 2 s, which keeps
    // even the largest grid short.
    const auto r = run_kosa(namelist({{"grid_run", (std::string(c.grid) + ", timend = 2., plot = 2.").c_str()}}));
    EXPECT_NE(r.out.find("Namelist grid_run sucessfully read.\r\n"), std::string::npos) << c.grid;
    EXPECT_NE(r.out.find(c.nx_echo), std::string::npos) << c.grid;
    EXPECT_EQ(r.err, "") << c.grid;
    EXPECT_EQ(r.status, 0) << c.grid;
    const std::string ctl = test::read_file(r.workdir + "/testcase.ctl");
    EXPECT_NE(ctl.find(c.xdef), std::string::npos) << c.grid << "\n" << ctl;
    EXPECT_NE(ctl.find(c.zdef), std::string::npos) << c.grid << "\n" << ctl;
    // The metadata says the memory estimate the run was checked against.
    int nx = 0, nz = 0;
    // The sizes are read back from the text given to the program, so the memory expected below
    // always belongs to the grid that was run.
    ASSERT_EQ(std::sscanf(c.grid, "nx = %d, nz = %d", &nx, &nz), 2);
    const std::string memory =
        "\"memory_bytes\": " + std::to_string(static_cast<std::uint64_t>(run_memory_bytes(nx, nz))) + ",\n";
    EXPECT_NE(test::read_file(r.workdir + "/testcase.json").find(memory), std::string::npos) << memory;
  }
}

// A grid whose memory exceeds what the run may take stops before anything is
// allocated or written, with one line that names the grid, the memory it
// needs and what is available: beyond the machine's memory, or beyond
// KOSA_MEMORY_LIMIT.  A limit that is no size is refused the same way.
TEST(Configuration, GridsBeyondTheMemoryAreRefusedBeforeAnythingIsWritten) {
  // One four-byte field on this grid would already take 4e12 bytes, about 3.6 TiB. What is
  // available depends on the machine, so only the fixed parts of the message are checked.
  const auto beyond_machine = run_kosa(namelist({{"grid_run", "nx = 1000000, nz = 1000000"}}));
  // The refusal comes after the name lines but before any group is confirmed.
  EXPECT_EQ(beyond_machine.out, name_lines("testcase", "testcase"));
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(beyond_machine.err.rfind("STOP grid 1000000 x 1000000 needs ", 0), 0u) << beyond_machine.err;
  EXPECT_NE(beyond_machine.err.find(" TiB of memory, "), std::string::npos) << beyond_machine.err;
  EXPECT_EQ(std::count(beyond_machine.err.begin(), beyond_machine.err.end(), '\n'), 1) << beyond_machine.err;
  EXPECT_EQ(beyond_machine.status, 1);
  EXPECT_TRUE(no_files_in(beyond_machine.workdir));

  ::setenv("KOSA_MEMORY_LIMIT", "2M", 1);
  // The limit is passed through the environment of the test process. All three runs are made
  // before the variable is removed, so later tests run without it.
  const auto default_grid = run_kosa(namelist({}));
  ::setenv("KOSA_MEMORY_LIMIT", "20MiB", 1);
  const auto fits = run_kosa(namelist({}));
  ::setenv("KOSA_MEMORY_LIMIT", "4 GB", 1);
  const auto unreadable = run_kosa(namelist({}));
  ::unsetenv("KOSA_MEMORY_LIMIT");
  // The needed size is computed with the program's own functions and follows any change in the
  // estimate. The limit is spelled out, which fixes that 2M is read as 2 MiB.
  EXPECT_EQ(default_grid.err, "STOP grid 101 x 84 needs " + io::memory_size_text(run_memory_bytes(101, 84)) +
                                  " of memory, 2.0 MiB available (KOSA_MEMORY_LIMIT)\n");
  EXPECT_EQ(default_grid.status, 1);
  EXPECT_TRUE(no_files_in(default_grid.workdir));
  EXPECT_EQ(fits.err, "");
  EXPECT_EQ(fits.status, 0);
  // A limit that cannot be read stops the run instead of being ignored in favour of the machine's
  // memory.
  EXPECT_EQ(unreadable.err, "STOP KOSA_MEMORY_LIMIT must be a size such as 500M or 4G, not '4 GB'\n");
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_TRUE(no_files_in(unreadable.workdir));
}

TEST(Configuration, ColdBlockEchoShowsNoCoolingRateAndNoSeparator) {
  const auto r = run_kosa(namelist({{"cooling_zone", "icoolzone = 2"}}));
  // The sea breeze stays on, so its block comes first and the cold block is added after it.
  const std::string expected = name_lines("testcase", "testcase") + kAllConfirmations + kGeneralEcho + kSeabreezeEcho +
                               "  Impulsive cold block implemented \r\n"
                               "   CZ_AMPL =  4.5  perturbation in cold block (K)\r\n"
                               "   CZ_RIGHTEDGE =  0.6  block right edge (%)\r\n"
                               "   CZ_DEPTH =  2500.  block depth (m)\r\n"
                               "   CZ_WIDTH =  46000.  block width (m)\r\n";
  EXPECT_EQ(r.out.substr(0, expected.size()), expected);
  // The piece right after the cold block, as long as a separator, must be something else.
  EXPECT_NE(r.out.substr(expected.size(), kSeparator.size()), kSeparator);
}

TEST(Configuration, CaseNameWithABlankNamesTheFilesAfterItsFirstWord) {
  // The default plot interval of 300 s is longer than this 2 s run, so only the initial state is
  // written, which is enough to create both files.
  const auto r = run_kosa(namelist({{"experiment", "casename = 'my run'"}, {"grid_run", "timend = 2."}}));
  EXPECT_EQ(r.out.substr(0, name_lines("my run", "my").size()), name_lines("my run", "my"));
  EXPECT_TRUE(std::filesystem::exists(r.workdir + "/my.ctl"));
  EXPECT_TRUE(std::filesystem::exists(r.workdir + "/my.dat"));
}

TEST(Configuration, FaultInAGroupIsFatalWithItsDiagnosticAndCreatesNoFiles) {
  // In the second case nx = 5 is accepted and the reader stops at the unknown name. The echoed
  // line ends there, without the value, and the caret stands under the last character of dz2.
  const struct {
    const char* body;
    std::string err;
  } cases[] = {
      {"nx = 1.0",
       "kosa: fatal: error reading namelist group grid_run from standard input\nBad integer for item 1 in list "
       "input\n"},
      {"nx = 5, dz2 = 1.",
       "kosa: fatal: error reading namelist group grid_run from standard input\nIn line 2 of namelist grid_run:\n"
       "Namelist variable 'dz2' not found\nnx = 5, dz2\n          ^\n"},
  };
  for (const auto& c : cases) {
    const auto r = run_kosa(namelist({{"grid_run", c.body}}));
    // A fault while reading a group ends with status 2, whereas a readable value that is refused
    // later ends with a STOP line and status 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, name_lines("testcase", "testcase"));
    EXPECT_TRUE(no_files_in(r.workdir));
  }
}

// Inputs that would corrupt memory, loop for ever, write outside the working
// directory, or run to a normal end on values that make no sense (NaN fields,
// files GrADS cannot read, hidden file names) stop before any file is opened.
TEST(Configuration, UnrunnableGridTimeStepOrCaseNameStopsBeforeAnyFileIsOpened) {
  // Several values sit at an edge: nz = 2 is one below the minimum, and 1e10 s at the default dt
  // of 1 s would need 1e10 steps, far above 2147483646. The limit of 76 characters leaves room for
  // a four-character suffix such as .ctl in the 80-character name.
  const struct {
    const char* group;
    const char* body;
    const char* err;
  } cases[] = {
      {"grid_run", "nx = 1", "STOP nx must be at least 2\n"},
      {"grid_run", "nz = -3", "STOP nz must be at least 3\n"},
      {"grid_run", "dt = 0.", "STOP dt must be positive and finite\n"},
      {"grid_run", "nz = 2", "STOP nz must be at least 3\n"},
      {"grid_run", "dx = 0.", "STOP dx must be positive and finite\n"},
      {"grid_run", "dz = -250.", "STOP dz must be positive and finite\n"},
      {"grid_run", "plot = 0.", "STOP plot must be positive and finite\n"},
      {"grid_run", "plot = NaN", "STOP plot must be positive and finite\n"},
      {"grid_run", "timend = 1e10", "STOP timend too long for dt: a run takes at most 2147483646 steps\n"},
      {"framework", "csnd = NaN", "STOP csnd must be a finite number\n"},
      {"environ", "psurf = 0.", "STOP psurf must be positive (the surface pressure in mb)\n"},
      {"thermal", "ithermal = 1, delt = Inf", "STOP delt must be a finite number\n"},
      {"rotunno_seabreeze", "sb_latitude = 95.", "STOP sb_latitude must lie between -90 and 90 degrees\n"},
      {"experiment", "casename = ''",
       "STOP casename must not be empty or begin with a blank: the output files are named after it\n"},
      {"experiment", "casename = ' run'",
       "STOP casename must not be empty or begin with a blank: the output files are named after it\n"},
      {"experiment", "casename = 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'",
       "STOP casename too long: at most 76 characters before the first blank\n"},
      {"experiment", "casename = '../kosa_escaped'",
       "STOP casename must not contain '/': the output files are written in the working directory\n"},
  };
  for (const auto& c : cases) {
    // Each run changes one group and leaves the others at their defaults, so the stop can be
    // traced to the values in that row.
    const auto r = run_kosa(namelist({{c.group, c.body}}));
    EXPECT_EQ(r.status, 1) << c.body;
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(no_files_in(r.workdir)) << c.body;
  }
  // The check on the run's own directory cannot see a file written outside it, so the name from
  // the '../kosa_escaped' row is looked for separately, relative to where the test program runs.
  EXPECT_FALSE(std::filesystem::exists("kosa_escaped.ctl"));
}

// Configurations that run but may not do what their author thinks: warned
// about on standard error, and the run goes on as it always has.
TEST(Configuration, MisleadingValuesAreWarnedAboutAndTheRunGoesOn) {
  // The number after TDEF counts output times including the initial one: 180 s at 90 s intervals
  // gives 3, and an interval that is too short or too long gives 1. Standard error is compared
  // whole, so an extra warning fails too.
  const struct {
    std::string input;
    std::string err;
    const char* tdef;  // the control file's time axis; empty: no file
  } cases[] = {
      {namelist({{"grid_run", "nx = 21, nz = 12, timend = 180., plot = 90."}, {"thermal", "ithermal = 2"}}),
       "kosa: warning: ithermal = 2 is not a value of the switch: the thermal is off (1 switches it on)\n"
       "kosa: warning: the output interval of 90. s is not a whole number of minutes: the control file records "
       "it as 1 minute, so the times GrADS shows are wrong\n",
       "TDEF     3 LINEAR 00:00Z01JAN2000   1mn"},
      {namelist({{"grid_run", "nx = 21, nz = 12, timend = 4., plot = 0.5"}}),
       "kosa: warning: plot = 0.5 is shorter than dt = 1.: only the initial state is written\n",
       "TDEF     1 LINEAR 00:00Z01JAN2000   1mn"},
      {namelist({{"grid_run", "nx = 21, nz = 12, timend = 20., plot = 30."}}),
       "kosa: warning: plot = 30. is longer than the run (timend = 20.): only the initial state is written\n",
       "TDEF     1 LINEAR 00:00Z01JAN2000   1mn"},
      // Start-up runs the cooling zone for any positive switch, with the
      // parameters the configuration zeroed: the stop it has always made.
      {namelist({{"grid_run", "nx = 21, nz = 12, timend = 20., plot = 10."}, {"cooling_zone", "icoolzone = 3"}}),
       "kosa: warning: icoolzone = 3 is not a value of the switch: the cooling zone's parameters are zero and its "
       "start-up stops the run (1 switches on the cooling zone, 2 the cold block)\n"
       "STOP  cooling rate is zero with icoolzone=1.  cannot continue.\n",
       ""},
  };
  for (const auto& c : cases) {
    const auto r = run_kosa(c.input);
    EXPECT_EQ(r.err, c.err);
    // An empty time axis marks the row whose run stops after its warning. There is no control file
    // to read then, so the checks for a normal end are skipped.
    if (std::string(c.tdef).empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(no_files_in(r.workdir));
      continue;
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("   normal model stop\r\n"), std::string::npos);
    // The added line end makes the match reach the end of the line, so nothing may follow the
    // interval.
    EXPECT_NE(test::read_file(r.workdir + "/testcase.ctl").find(std::string(c.tdef) + "\r\n"), std::string::npos)
        << c.tdef;
  }
}

}  // namespace
}  // namespace kosa
