// readnl in-process: stored values, derived constants, zeroing, file names, refusals.
#include "control/readnl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "control/make_model_state.h"
#include "control/memory_check.h"
#include "io/console.h"
#include "io/memory_limit.h"
#include "io/stop.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

// A fresh state whose namelist input is `text` and whose console is captured.
struct Configured {
  // Members are initialised in the order they are declared, so the state has to come first: s
  // below binds to *owner and needs it to exist already.
  std::unique_ptr<ModelState> owner = make_model_state();
  io::Console console = io::Console::capture();
  io::Console warnings = io::Console::capture();
  std::istringstream input;
  ModelState& s = *owner;

  explicit Configured(const std::string& text) : input(text) {
    // The state keeps plain addresses of this object's own consoles and stream. A Configured
    // therefore has to stay where it was built for as long as s is used, and each test builds its
    // own.
    s.units.console = &console;
    s.units.error = &warnings;
    s.units.input = &input;
  }
  // The stop text of readnl, or "(returned)".
  std::string run() {
    // Only Stop is turned into text. A FatalError passes through to the caller, which
    // FaultInAGroupBecomesAFatalErrorThatLocatesTheRead depends on, so this catch must not be
    // widened.
    try {
      readnl(s);
    } catch (const Stop& st) {
      return st.text;
    }
    return "(returned)";
  }
};

// Builds the text of an 80-character, blank-filled field. The suffix is added before the resize,
// so it follows the stem directly. A stem of 76 characters plus ".ctl" fills all 80 positions, and
// longer text would be cut off.
std::string padded(std::string text, const char* suffix = "") {
  text += suffix;
  text.resize(80, ' ');
  return text;
}

TEST(Readnl, EmptyGroupsStoreTheDefaultsAndTheDerivedValues) {
  Configured c(test::namelist({}));
  // An assertion, not an expectation: after a refusal the values below would be those of a
  // half-finished configuration and their failures would only distract.
  ASSERT_EQ(c.run(), "(returned)");
  const ModelState& s = c.s;
  EXPECT_EQ(s.dsize.nx, 101);
  EXPECT_EQ(s.dsize.nz, 84);
  EXPECT_EQ(s.model.linear, 1);
  // The length is one more than the stem, that is, the position of the first blank counted from 1:
  // the eight letters of testcase give 9.
  EXPECT_EQ(s.grads.ilen, 9);
  EXPECT_EQ(s.grads.ctlfile, padded("testcase.ctl"));
  EXPECT_EQ(s.grads.datfile, padded("testcase.dat"));
  // Several expected values follow from others in the table: csnd2 = 50 * 50 = 2500, xk = 287 /
  // 1004, cvrd = (1004 - 287) / 287, and the three squared frequencies are products of
  // single-precision factors. The pressure is read in mb and stored in Pa, so 96500 stands for 965
  // mb.
  const struct {
    const char* name;
    float value, expected;
  } reals[] = {
      {"dx", s.grids.dx, 1000.0f},
      {"dz", s.grids.dz, 250.0f},
      {"dt", s.grids.dt, 1.0f},
      {"timend", s.grids.timend, 7200.0f},
      {"plot", s.grids.plot, 300.0f},
      {"csnd", s.sound.csnd, 50.0f},
      {"csnd2", s.sound.csnd2, 2500.0f},
      {"cstar", s.constants.cstar, 50.0f},
      {"eps", s.difus.eps, 0.005f},
      {"pival", s.constants.pival, 3.1415927f},
      {"g", s.constants.g, 9.8f},
      {"cp", s.constants.cp, 1004.0f},
      {"rd", s.constants.rd, 287.0f},
      {"p0", s.constants.p0, 100000.0f},
      {"xk", s.constants.xk, 0.28585657f},
      {"cvrd", s.constants.cvrd, 2.4982579f},
      {"psurf (Pa)", s.base.psurf, 96500.0f},
      {"bvpbl2", s.base.bvpbl2, 0.01f * 0.01f},
      {"bvtropo2", s.base.bvtropo2, 0.01f * 0.01f},
      {"bvstrat2", s.base.bvstrat2, 0.02f * 0.02f},
      {"sdepth2", s.base.sdepth2, 1500.0f},
      // The sea breeze is on; every other case is off and zeroed.
      {"sb_ampl", s.seabreeze_case.sb_ampl, 0.000175f},
      {"sb_linear", s.seabreeze_case.sb_linear, 1.0f},
      {"delt", s.thermal_case.delt, 0.0f},
      {"zcnt", s.thermal_case.zcnt, 0.0f},
      {"cdh", s.heatflux_case.cdh, 0.0f},
      {"s_ampl", s.strfcn_case.s_ampl, 0.0f},
      {"s_omega", s.strfcn_case.s_omega, 0.0f},
      {"s_period (kept)", s.strfcn_case.s_period, 1200.0f},
      {"psik", s.strfcn_case.psik, 0.0f},
      {"h_modes", s.heatsrc_case.h_modes, 0.0f},
      {"h_freq", s.heatsrc_case.h_freq, 0.0f},
      {"cz_ampl", s.coolzone_case.cz_ampl, 0.0f},
      {"cz_coolrate", s.coolzone_case.cz_coolrate, 0.0f},
  };
  // The comparison is exact, without a tolerance. A change in the precision or the order of a
  // derivation can fail here even if the result differs only in its last bit.
  for (const auto& r : reals) EXPECT_EQ(r.value, r.expected) << r.name;
  // This one is an integer and so stays outside the table of floats. It is zeroed with its case;
  // the next test shows that it is 30 once the surface flux is on.
  EXPECT_EQ(s.heatflux_case.icoast, 0);
}

TEST(Readnl, ActiveCasesKeepTheirParametersAndTheStreamfunctionGetsItsWavenumbers) {
  Configured c(test::namelist({{"thermal", "ithermal = 1"},
                               {"surface_flux", "ishflux=1, irand=1"},
                               {"streamfunction", "istrfcn = 1, s_hwavel = 20000., s_period = 0"},
                               {"atmos_heat_source", "ihsrc = 1"},
                               {"rotunno_seabreeze", "iseabreeze = 0"},
                               {"cooling_zone", "icoolzone = 1"}}));
  ASSERT_EQ(c.run(), "(returned)");
  const ModelState& s = c.s;
  // Formed in single precision from the same rounded pi as the stored constant, because the
  // wavenumbers below are compared bit for bit.
  const float twopi = 2.0f * 3.1415927f;
  EXPECT_EQ(s.thermal_case.delt, 3.0f);
  EXPECT_EQ(s.heatflux_case.icoast, 30);
  EXPECT_EQ(s.heatflux_case.irand, 1);
  // The two wavenumbers are 2 pi over a wavelength. The horizontal one uses the 20000 m given in
  // the input, the vertical one the default of 18000 m, so an exchange of the two would show.
  EXPECT_EQ(s.strfcn_case.psik, twopi / 20000.0f);
  EXPECT_EQ(s.strfcn_case.psim, twopi / 18000.0f);
  EXPECT_EQ(s.strfcn_case.s_omega, 0.0f);  // a period of 0 gives no oscillation
  EXPECT_EQ(s.strfcn_case.s_ampl, 40.0f);
  EXPECT_EQ(s.heatsrc_case.h_modes, 2.0f);
  EXPECT_EQ(s.coolzone_case.cz_coolrate, 600.0f);
  // The defaults test finds both this flag and model.linear at 1 with the sea breeze on. Here it
  // is switched off and both have to be 0.
  EXPECT_EQ(s.seabreeze_case.sb_linear, 0.0f);
  EXPECT_EQ(s.model.linear, 0);
}

TEST(Readnl, StreamfunctionFrequencyAndOffCaseValuesKeptAsRead) {
  Configured on(test::namelist({{"streamfunction", "istrfcn = 1, s_period = 600."}}));
  ASSERT_EQ(on.run(), "(returned)");
  // A positive period gives the angular frequency 2 pi / 600, about 0.01047 per second. The test
  // above covers the period of 0, where the division has to be avoided.
  EXPECT_EQ(on.s.strfcn_case.s_omega, 2.0f * 3.1415927f / 600.0f);
  // Switching the case off does not clear the whole group: the repeat flag and the period stay as
  // read, while the amplitude of 7 is set to zero.
  Configured off(test::namelist({{"streamfunction", "s_repeat = 1., s_period = 600., s_ampl = 7."}}));
  ASSERT_EQ(off.run(), "(returned)");
  EXPECT_EQ(off.s.strfcn_case.s_repeat, 1.0f);
  EXPECT_EQ(off.s.strfcn_case.s_period, 600.0f);
  EXPECT_EQ(off.s.strfcn_case.s_ampl, 0.0f);
}

TEST(Readnl, ColdBlockLosesOnlyItsCoolingRate) {
  Configured c(test::namelist({{"cooling_zone", "icoolzone = 2, cz_ampl = 6."}}));
  ASSERT_EQ(c.run(), "(returned)");
  // With a switch of 2 the given amplitude and the default width survive, and only the cooling
  // rate goes to zero. With a switch of 1 the rate stays at its default of 600, as the test of the
  // active cases shows.
  EXPECT_EQ(c.s.coolzone_case.cz_ampl, 6.0f);
  EXPECT_EQ(c.s.coolzone_case.cz_width, 46000.0f);
  EXPECT_EQ(c.s.coolzone_case.cz_coolrate, 0.0f);
}

TEST(Readnl, SwitchOfTwoIsOffButCountsAsACase) {
  Configured c(test::namelist({{"thermal", "ithermal = 2"}, {"rotunno_seabreeze", "iseabreeze = 0"}}));
  // The sea breeze is off, so the 2 is the only switch that is not zero. Had it not been counted,
  // the run would have stopped with "no_case".
  EXPECT_EQ(c.run(), "(returned)");
  // Counting as a case does not make it active: the amplitude is zeroed, where a switch of 1 would
  // have kept the default of 3 K.
  EXPECT_EQ(c.s.thermal_case.delt, 0.0f);
}

TEST(Readnl, CaseSwitchesAreAddedWithoutWrappingAround) {
  // In 32 bits these would add up to 2^32, that is 0.
  Configured c(test::namelist({{"thermal", "ithermal = 2147483647"},
                               {"surface_flux", "ishflux = 2147483647"},
                               {"streamfunction", "istrfcn = 2"},
                               {"rotunno_seabreeze", "iseabreeze = 0"}}));
  // The switches add up to 2 * 2147483647 + 2 = 4294967296. A total wrapped to 0 would look like
  // no case at all and end in "no_case", so a plain return shows that the sum was not wrapped.
  EXPECT_EQ(c.run(), "(returned)");
}

TEST(Readnl, FilesAreNamedAfterTheCaseNameUpToItsFirstBlank) {
  // The second name is the longest one accepted: 76 characters and a four-character extension fill
  // the 80 positions exactly, leaving no trailing blank. In the first, everything from the blank
  // on is left out of the file names.
  const struct {
    std::string casename;
    int ilen;
    std::string stem;
  } cases[] = {
      {"'my run'", 3, "my"},
      {"'" + std::string(76, 'x') + "'", 77, std::string(76, 'x')},
  };
  for (const auto& k : cases) {
    // Kept in a named string because the namelist helper takes a plain pointer, which has to stay
    // valid until the text has been built.
    const std::string assignment = "casename = " + k.casename;
    Configured c(test::namelist({{"experiment", assignment.c_str()}}));
    ASSERT_EQ(c.run(), "(returned)") << k.casename;
    EXPECT_EQ(c.s.grads.ilen, k.ilen);
    EXPECT_EQ(c.s.grads.ctlfile, padded(k.stem, ".ctl"));
    EXPECT_EQ(c.s.grads.datfile, padded(k.stem, ".dat"));
  }
}

TEST(Readnl, NameLinesShowAllEightyPositions) {
  Configured c(test::namelist({{"experiment", "casename = 'my run'"}}));
  c.run();
  // The case name is echoed whole, "my run", while both file names stop at its blank. Trailing
  // blanks are part of each line, and the lines end in a carriage return and a line feed.
  const std::string lines = " casename is " + padded("my run") + "\r\n ctlfile is " + padded("my.ctl") +
                            "\r\n datfile is " + padded("my.dat") + "\r\n";
  // The comparison starts at the first character of the console, so nothing may be printed ahead
  // of these three lines.
  EXPECT_EQ(c.console.text().substr(0, lines.size()), lines);
}

// Refusals right after grid_run or the case name: the stop text, and no
// confirmation of the group that was refused.
TEST(Readnl, GridAndCaseNameThatCannotRunAreRefused) {
  // A grid beyond the memory the run may take, in the program's own words.
  const auto beyond_memory = [](int nx, int nz) {
    // The expected text is worked out from the same environment variable and the program's own
    // functions, so the test holds whatever memory limit applies where it runs.
    const io::MemoryLimit limit = io::memory_limit(std::getenv("KOSA_MEMORY_LIMIT"));
    return memory_refusal(nx, nz, run_memory_bytes(nx, nz), limit.bytes, limit.what);
  };
  // The first case breaks two rules at once and expects the message about nx, which fixes the
  // order of those checks. The body is a std::string because one case name contains a NUL
  // character, at which a plain C string would end.
  const struct {
    const char* group;
    std::string body;
    std::string stop_text;
  } cases[] = {
      {"grid_run", "nx = 1, nz = 1", "nx must be at least 2"},
      {"grid_run", "nx = 1000000, nz = 1000000", beyond_memory(1000000, 1000000)},
      {"grid_run", "nx = 2147483647, nz = 2147483647", beyond_memory(2147483647, 2147483647)},
      {"grid_run", "nx = 1", "nx must be at least 2"},
      {"grid_run", "nx = -5", "nx must be at least 2"},
      {"grid_run", "nz = 2", "nz must be at least 3"},
      {"grid_run", "nz = 0", "nz must be at least 3"},
      {"grid_run", "dx = 0", "dx must be positive and finite"},
      {"grid_run", "dx = -1000.", "dx must be positive and finite"},
      {"grid_run", "dx = Inf", "dx must be positive and finite"},
      {"grid_run", "dz = -0.", "dz must be positive and finite"},
      {"grid_run", "dz = NaN", "dz must be positive and finite"},
      {"grid_run", "plot = 0", "plot must be positive and finite"},
      {"grid_run", "plot = -300.", "plot must be positive and finite"},
      {"grid_run", "plot = NaN", "plot must be positive and finite"},
      {"grid_run", "plot = Inf", "plot must be positive and finite"},
      {"grid_run", "dt = 1e-30", "timend too long for dt: a run takes at most 2147483646 steps"},
      {"grid_run", "dt = 1, timend = 2147483647.", "timend too long for dt: a run takes at most 2147483646 steps"},
      {"grid_run", "dt = 0", "dt must be positive and finite"},
      {"grid_run", "dt = -1.", "dt must be positive and finite"},
      {"grid_run", "dt = NaN", "dt must be positive and finite"},
      {"grid_run", "dt = Inf", "dt must be positive and finite"},
      {"grid_run", "timend = NaN", "timend must be finite"},
      {"grid_run", "timend = -Inf", "timend must be finite"},
      {"experiment", "casename = '../up'",
       "casename must not contain '/': the output files are written in the working directory"},
      {"experiment", "casename = '/tmp/x'",
       "casename must not contain '/': the output files are written in the working directory"},
      {"experiment", std::string("casename = 'a") + '\0' + "b'", "casename must not contain a NUL character"},
      {"experiment", "casename = '" + std::string(77, 'x') + "'",
       "casename too long: at most 76 characters before the first blank"},
      // No blank in all 80 positions: the stem would be empty, the files hidden.
      {"experiment", "casename = '" + std::string(80, 'x') + "'",
       "casename too long: at most 76 characters before the first blank"},
      {"experiment", "casename = ' leading'",
       "casename must not be empty or begin with a blank: the output files are named after it"},
      {"experiment", "casename = ''",
       "casename must not be empty or begin with a blank: the output files are named after it"},
  };
  // The limits follow from simple sums. A stem of 77 characters and its extension would need 81
  // positions of the 80. A dt of 1e-30 with the default timend of 7200 would take about 7.2e33
  // steps, far more than an int can count.
  for (const auto& k : cases) {
    std::string text = test::namelist({});
    const std::string header = std::string("&") + k.group + "\n";
    // The body is inserted directly after the group's header line instead of going through the
    // helper's pairs, whose plain pointers would lose whatever follows a NUL. The header has to
    // occur in the default text exactly as built here, otherwise the position found means nothing.
    text.insert(text.find(header) + header.size(), k.body + "\n");
    Configured c(text);
    EXPECT_EQ(c.run(), k.stop_text) << k.body;
    // The check serves both groups: experiment is read before grid_run, so a refused case name
    // must also end the run before grid_run is confirmed.
    EXPECT_EQ(c.console.text().find("Namelist grid_run"), std::string::npos) << k.body;
  }
}

// Refusals after a later group: the groups before it are confirmed, the
// refused one is not.
TEST(Readnl, ValuesOfLaterGroupsThatMakeNoSenseAreRefused) {
  // Apart from the latitude's range, finiteness is demanded even of a case that is off, since a
  // NaN would otherwise go unnoticed in the input. The two latitudes lie just beyond either end of
  // the allowed range.
  const struct {
    const char* group;
    const char* body;
    const char* stop_text;
  } cases[] = {
      {"framework", "csnd = NaN", "csnd must be a finite number"},
      {"numerics", "eps = -Inf", "eps must be a finite number"},
      {"environ", "bvpbl = Inf", "bvpbl must be a finite number"},
      {"environ", "psurf = 0.", "psurf must be positive (the surface pressure in mb)"},
      {"environ", "psurf = -965.", "psurf must be positive (the surface pressure in mb)"},
      {"thermal", "delt = NaN", "delt must be a finite number"},  // even with the case off
      {"surface_flux", "cdh = inf", "cdh must be a finite number"},
      {"streamfunction", "s_vwavel = -infinity", "s_vwavel must be a finite number"},
      {"atmos_heat_source", "h_modes = nan", "h_modes must be a finite number"},
      {"rotunno_seabreeze", "sb_latitude = 95.", "sb_latitude must lie between -90 and 90 degrees"},
      {"rotunno_seabreeze", "sb_latitude = -90.5", "sb_latitude must lie between -90 and 90 degrees"},
      {"rotunno_seabreeze", "sb_ampl = NaN", "sb_ampl must be a finite number"},
      {"cooling_zone", "cz_width = Inf", "cz_width must be a finite number"},
      {"framework", "csnd = -50.", "csnd must not be negative"},
      {"numerics", "dkx = -1.", "dkx must not be negative"},
      {"numerics", "dkz = -1e-30", "dkz must not be negative"},
      {"thermal", "ithermal = 1, radx = -8000.", "radx must not be negative"},
      {"cooling_zone", "icoolzone = 2, cz_width = -1.", "cz_width must not be negative"},
      {"rotunno_seabreeze", "sb_period = -1.", "sb_period must not be negative (the period of the heating in days)"},
  };
  for (const auto& k : cases) {
    Configured c(test::namelist({{k.group, k.body}}));
    EXPECT_EQ(c.run(), k.stop_text) << k.body;
    const std::string out = c.console.text();
    // The text is matched letter for letter with the program's output, spelling included. Since
    // grid_run is read before all the groups in this table, its confirmation has to be present in
    // every case.
    EXPECT_NE(out.find("Namelist grid_run sucessfully read."), std::string::npos) << k.body;
    EXPECT_EQ(out.find(std::string("Namelist ") + k.group + " "), std::string::npos) << k.body;
  }
}

TEST(Readnl, LatitudeOfASeaBreezeThatIsOffIsNotChecked) {
  // The thermal is switched on only so that a case remains once the sea breeze is off; without it
  // the run would stop with "no_case". The same latitude of 95 is refused above, where the sea
  // breeze is on.
  Configured c(
      test::namelist({{"thermal", "ithermal = 1"}, {"rotunno_seabreeze", "iseabreeze = 0, sb_latitude = 95."}}));
  EXPECT_EQ(c.run(), "(returned)");
}

// Warnings go to standard error and the configuration returns.
TEST(Readnl, ConfigurationsThatRunButMisleadAreWarnedAbout) {
  // Output intervals are whole numbers of steps: a plot of 100 s with dt = 3 gives 33 steps, or 99
  // s, and the minutes are cut to 1. In the same way 7200.5 s becomes 7200 steps, the last of the
  // run, and needs no warning.
  const struct {
    std::initializer_list<std::pair<const char*, const char*>> groups;
    std::string warnings;
  } cases[] = {
      {{}, ""},
      {{{"thermal", "ithermal = 2"}},
       "kosa: warning: ithermal = 2 is not a value of the switch: the thermal is off (1 switches it on)\n"},
      {{{"surface_flux", "ishflux = -1"}, {"cooling_zone", "icoolzone = 3"}},
       "kosa: warning: ishflux = -1 is not a value of the switch: the surface heat flux is off (1 switches it on)\n"
       "kosa: warning: icoolzone = 3 is not a value of the switch: the cooling zone's parameters are zero and its "
       "start-up stops the run (1 switches on the cooling zone, 2 the cold block)\n"},
      {{{"cooling_zone", "icoolzone = -2"}},
       "kosa: warning: icoolzone = -2 is not a value of the switch: the cooling zone is off (1 switches on the "
       "cooling zone, 2 the cold block)\n"},
      {{{"cooling_zone", "icoolzone = 2"}}, ""},
      {{{"framework", "ianelastic = 2, ipressure = -1"}},
       "kosa: warning: ianelastic = 2 is not a value of the switch: the model is compressible (1 switches the "
       "anelastic model on)\n"
       "kosa: warning: ipressure = -1 is not a value of the switch: the pressure decomposition is off (1 switches it "
       "on)\n"},
      {{{"grid_run", "plot = 90."}},
       "kosa: warning: the output interval of 90. s is not a whole number of minutes: the control file records it "
       "as 1 minute, so the times GrADS shows are wrong\n"},
      {{{"grid_run", "plot = 100., dt = 3."}},  // outputs every 99 s
       "kosa: warning: the output interval of 99. s is not a whole number of minutes: the control file records it "
       "as 1 minute, so the times GrADS shows are wrong\n"
       "kosa: warning: the compressible step is unstable: its acoustic Courant number 2 dt csnd "
       "sqrt(1/dx^2+1/dz^2) is 1.2369317 and, with the diffusion, it is stable only for dt below 2.376931 s (or, "
       "with this dt, csnd below 39.403957 m/s)\n"},
      {{{"grid_run", "plot = 30."}}, ""},  // under a minute: its own warning in the control-file lines
      {{{"grid_run", "plot = 0.5"}},
       "kosa: warning: plot = 0.5 is shorter than dt = 1.: only the initial state is written\n"},
      {{{"grid_run", "plot = 7201."}},
       "kosa: warning: plot = 7201. is longer than the run (timend = 7200.): only the initial state is written\n"},
      {{{"grid_run", "plot = 7200.5"}}, ""},  // 7200 steps: the last one is written
      {{{"grid_run", "dz = 100."}},
       "kosa: warning: the compressible step is unstable: its acoustic Courant number 2 dt csnd "
       "sqrt(1/dx^2+1/dz^2) is 1.0049876 and, with the diffusion, it is stable only for dt below 0.9551211 s (or, "
       "with this dt, csnd below 47.66228 m/s)\n"},
      {{{"grid_run", "dz = 104."}},
       "kosa: warning: the compressible step is unstable: its acoustic Courant number 2 dt csnd "
       "sqrt(1/dx^2+1/dz^2) is 0.96672446 and, with the diffusion, it is stable only for dt below 0.9943257 s (or, "
       "with this dt, csnd below 49.70484 m/s)\n"},
      {{{"grid_run", "dz = 106."}}, ""},
      {{{"grid_run", "dz = 100."}, {"framework", "ianelastic = 1"}}, ""},  // no sound waves
  };
  // The stability limit adds diffusion to the sound waves. For dz = 104 and dt = 1 the acoustic
  // part is 0.967, below 1, but diffusion adds 4 * (500 / 1000^2 + 100 / 104^2) = 0.039. The sum
  // of 1.006 allows only dt below 0.9943 s. For dz = 106 the sum is about 0.986, so that case
  // stays silent.
  for (const auto& k : cases) {
    Configured c(test::namelist(k.groups));
    ASSERT_EQ(c.run(), "(returned)");
    // The whole text is compared, so an additional warning fails as much as a missing one, and the
    // order of several warnings is fixed. An empty string demands silence.
    EXPECT_EQ(c.warnings.text(), k.warnings);
  }
}

TEST(Readnl, SmallestGridsAndTinyTimeStepsAreAccepted) {
  // The tiny dt passes because timend is tiny too: 1e-27 / 1e-30 is about 1000 steps. The slash in
  // the last name comes after its first blank, so it is not part of the file names and is allowed.
  for (const char* body :
       {"nx = 2, nz = 3", "nx = 503, nz = 122", "dt = 1e-30, timend = 1e-27", "casename = 'ab c/d'"}) {
    // The first letter decides which group gets the body. This works because casename is the only
    // entry that begins with a c; a new grid entry must not do so.
    const bool experiment = body[0] == 'c';
    Configured c(test::namelist({{experiment ? "experiment" : "grid_run", body}}));
    EXPECT_EQ(c.run(), "(returned)") << body;
  }
}

TEST(Readnl, EndOfInputPrintsTheErrorBlockAndStops) {
  // The input holds only the first group, so the read of the next one meets the end of the text.
  Configured c("&experiment\n/\n");
  EXPECT_EQ(c.run(), "error");
  const std::string& out = c.console.text();
  const std::string stars = "  *********************************************** \r\n";
  // Skips the rest of the datfile line to reach what follows it: 11 characters of label, 80 of
  // name and 2 of line end. The error block must then be all that remains.
  EXPECT_EQ(out.substr(out.find("datfile is ") + 11 + 80 + 2),
            stars + "  THERE WAS AN ERROR READING THE INPUT NAMELIST.\r\n  The model will not run.\r\n" + stars);
}

TEST(Readnl, FaultInAGroupBecomesAFatalErrorThatLocatesTheRead) {
  Configured c(test::namelist({{"numerics", " dkx = 1 dkx2 = 5"}}));
  try {
    c.run();
    // Without this the test would pass when no exception is thrown at all, because the checks of
    // the message stand in the handler.
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(),
                 "error reading namelist group numerics from standard input\n"
                 "In line 2 of namelist numerics:\nNamelist variable 'dkx2' not found\n dkx = 1 dkx2\n            ^");
  }
  // Groups are confirmed one by one as they are read: framework comes before numerics and is
  // confirmed, the faulty group is not.
  EXPECT_NE(c.console.text().find("Namelist framework sucessfully read.\r\n"), std::string::npos);
  EXPECT_EQ(c.console.text().find("Namelist numerics"), std::string::npos);
}

TEST(Readnl, NoActiveCaseStopsAfterTheEcho) {
  // The sea breeze is the one case that is on by default, so switching it off leaves none.
  Configured c(test::namelist({{"rotunno_seabreeze", "iseabreeze = 0"}}));
  EXPECT_EQ(c.run(), "no_case");
  const std::string tail =
      "  ========================================= \r\n"
      "  ***** NO CASE SPECIFIED IN NAMELIST ***** \r\n  Please activate a case. \r\n";
  const std::string& out = c.console.text();
  // The sizes are unsigned. If the output were shorter than the expected ending, the subtraction
  // below would wrap around to a huge position and substr would throw, so the test ends here
  // instead.
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// The blocks of the four cases that the end-to-end tests do not show, in their order.
TEST(Readnl, ActiveCaseBlocksFollowTheGeneralPartInFixedOrder) {
  // Five cases are on together so that the order of their blocks can be seen. The sea breeze is
  // switched off to keep its own block out of the expected text.
  Configured c(test::namelist({{"thermal", "ithermal = 1"},
                               {"surface_flux", "ishflux = 1"},
                               {"streamfunction", "istrfcn = 1"},
                               {"atmos_heat_source", "ihsrc = 1"},
                               {"rotunno_seabreeze", "iseabreeze = 0"},
                               {"cooling_zone", "icoolzone = 1"}}));
  ASSERT_EQ(c.run(), "(returned)");
  const std::string sep = "  ========================================= \r\n";
  // Each block is closed by the separator. Reals are printed with a decimal point even when whole,
  // as in 3., while the integers ICOAST and IRAND have none, so a change of type would show in
  // this text.
  const std::string blocks =
      "  Initial thermal is activated \r\n"
      "   DELT =  3.  amplitude (K)\r\n"
      "   RADX =  8000.  horizontal radius (m)\r\n"
      "   RADZ =  4000.  vertical radius (m)\r\n"
      "   ZCNT =  3000.  thermal center height (m)\r\n" +
      sep +
      "  Surface heat flux activated \r\n"
      "   TDELT =  12.  initial ground-air T diff (K)\r\n"
      "   ICOAST =  30  coastline location (gridpt)\r\n"
      "   CDH =  0.0072  heat flux coefficient (ndim)\r\n"
      "   IRAND =  0  randomize land surface heat flux\r\n" +
      sep +
      "  Momentum streamfunction source activated \r\n"
      "   S_REPEAT =  0.  (1 for repeating source)\r\n"
      "   S_AMPL =  40.  source amplitude \r\n"
      "   S_ZNAUGHT =  6000.  source center height (m)\r\n"
      "   S_HWAVEL =  40000.  source horiz wavelength (m)\r\n"
      "   S_VWAVEL =  18000.  source vert wavelength (m)\r\n"
      "   S_PERIOD =  1200.  oscillation period (s)\r\n" +
      sep +
      "  Heat source activated \r\n"
      "   H_AMPL =  0.075  heat source amplitude (K/s)\r\n"
      "   H_RADIUS_X =  3000.  horizontal radius (m)\r\n"
      "   H_RADIUS_Z =  3000.  vertical radius (m)\r\n"
      "   H_CENTER_Z =  3000.  source center height (m)\r\n"
      "   H_FREQ =  0.005  oscillation frequency (1/s)\r\n"
      "   H_MODES =  2.  vertical modes (1 or 2)\r\n" +
      sep +
      "  Storm-adaptive cooling zone activated \r\n"
      "   CZ_AMPL =  4.5  cooling zone amplitude (K)\r\n"
      "   CZ_RIGHTEDGE =  0.6  zone right edge (%)\r\n"
      "   CZ_DEPTH =  2500.  zone depth (m)\r\n"
      "   CZ_WIDTH =  46000.  zone width (m)\r\n"
      "   CZ_COOLRATE =  600.  cooling rate (K/s)\r\n" +
      sep;
  const std::string& out = c.console.text();
  // The last line of the general part and its separator mark where the case blocks begin. The
  // separator alone would not do, because it occurs after each block.
  const std::string general_end = "    3rd layer shear  0.  (1/s)\r\n" + sep;
  ASSERT_NE(out.find(general_end), std::string::npos);
  // The rest of the output is compared up to its very end, so a block out of order, an extra block
  // or anything printed after the last separator fails the test.
  EXPECT_EQ(out.substr(out.find(general_end) + general_end.size()), blocks);
}

}  // namespace
}  // namespace kosa
