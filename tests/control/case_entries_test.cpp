// The forcing cases through their entries: what each adds to the run's
// metadata, and how a case that keeps its state in a block of its own is
// configured, stepped and found.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "control/configuration.h"
#include "control/make_model_state.h"
#include "control/readnl.h"
#include "control/time_loop.h"
#include "io/console.h"
#include "io/stop.h"
#include "output/run_metadata.h"
#include "state/forcing_case.h"
#include "support/run_kosa.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

// The "derived" member of the metadata of a run configured and started from
// `text`, as far as the case routines take it.
std::string derived(const std::string& text) {
  auto owner = make_model_state();
  ModelState& s = *owner;
  io::Console console = io::Console::capture();
  std::istringstream input(text);
  s.units.console = &console;
  s.units.input = &input;
  // readnl takes its text from units.input, so the stream and the captured console must be
  // attached before this call. start_cases follows it because the cases can only start from values
  // already read.
  readnl(s);
  start_cases(s);
  const std::string& json = render_run_metadata(s, RunStatus::running, {});
  // The slice ends before the first closing brace at two spaces' indent, since braces nested in
  // the member sit deeper. Were the member absent, `from` would be npos and substr would throw, so
  // a missing member cannot pass as empty text.
  const std::size_t from = json.find("  \"derived\": {");
  return json.substr(from, json.find("\n  },\n", from) - from);
}

struct Derived {
  const char* name;
  // Pairs of a parameter group's name and the text put in its body; a group not listed is written
  // empty and keeps its defaults.
  std::vector<std::pair<const char*, const char*>> groups;
  std::vector<const char*> lines;  // lines of the derived member, in this order
};

class CaseMetadataOfRuns : public ::testing::TestWithParam<Derived> {};

TEST_P(CaseMetadataOfRuns, NamesTheCasesThatAreOnAndGivesEachValueOnce) {
  const Derived& d = GetParam();
  std::vector<std::pair<const char*, const char*>> groups = d.groups;
  groups.emplace_back("grid_run", "nx = 21, nz = 12");
  std::string text;
  // Every group is written, in the order of parameter_groups(), whatever order the case lists them
  // in. A pair whose name matches no group is dropped silently, so a misspelt name would leave the
  // defaults in force.
  for (const ParameterGroup& group : parameter_groups()) {
    text += "&" + std::string(group.name) + "\n";
    for (const auto& [name, body] : groups) {
      if (group.name == name) text += std::string(body) + "\n";
    }
    text += "/\n";
  }
  const std::string got = derived(text);
  std::size_t at = 0;
  for (const char* line : d.lines) {
    // The leading newline ties the match to the start of a line, but the end is open: an expected
    // line is a prefix. Moving `at` past that newline makes the next one match only on a later
    // line.
    const std::size_t found = got.find(std::string("\n") + line, at);
    ASSERT_NE(found, std::string::npos) << line << " (in order) in\n" << got;
    at = found + 1;
  }
  // A key may be absent, as not every case gives a centre or a coast; only a second occurrence
  // fails.
  for (const std::string key : {"\"center_x\"", "\"coast_x\""}) {
    const std::size_t first = got.find(key);
    EXPECT_TRUE(first == std::string::npos || got.find(key, first + 1) == std::string::npos) << key << " twice in\n"
                                                                                             << got;
  }
}

// The expected numbers fit columns 1000 m wide with the left face of column 2 at 0: icoast = 5
// gives (5 - 2) * 1000 = 3000, and the middle of the 19 columns 2 to 20 is 9500. A block 3000 m
// wide about column 11 covers 10 to 12. The rates are 2 pi over a period: 600 s gives 0.010471975,
// a day 7.2722054e-05. The sea breeze is on by default, so cases that must not list it set
// iseabreeze = 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaseMetadataOfRuns,
    ::testing::Values(
        Derived{
            "SeaBreeze",
            {},
            {"    \"cases\": [\"rotunno_seabreeze\"]", "    \"coast_x\": 9500.0", "    \"sb_omega\": 7.2722054e-05"}},
        // The surface flux's coast is the left face of column icoast; the sea breeze's coast does not replace it.
        Derived{"SurfaceFluxCoastFirst",
                {{"surface_flux", "ishflux = 1, icoast = 5"}},
                {"    \"cases\": [\"surface_flux\", \"rotunno_seabreeze\"]", "    \"coast_x\": 3000.0",
                 "    \"sb_omega\": 7.2722054e-05"}},
        Derived{"CentreOnce",
                {{"thermal", "ithermal = 1"},
                 {"streamfunction", "istrfcn = 1, s_period = 600."},
                 {"atmos_heat_source", "ihsrc = 1"},
                 {"rotunno_seabreeze", "iseabreeze = 0"}},
                {"    \"cases\": [\"thermal\", \"streamfunction\", \"atmos_heat_source\"]", "    \"center_x\": 9500.0",
                 "    \"s_omega\": 0.010471975"}},
        Derived{"ColdBlockColumns",
                {{"cooling_zone", "icoolzone = 2, cz_width = 3000."}, {"rotunno_seabreeze", "iseabreeze = 0"}},
                {"    \"cases\": [\"cold_block\"]", "    \"cz_left_column\": 10", "    \"cz_right_column\": 12"}},
        // A switch of -2 leaves the cooling zone off: no name, no columns.
        Derived{"SwitchOutOfItsValues",
                {{"cooling_zone", "icoolzone = -2"}},
                {"    \"cases\": [\"rotunno_seabreeze\"]", "    \"sb_omega\": 7.2722054e-05"}}),
    [](const ::testing::TestParamInfo<Derived>& info) { return std::string(info.param.name); });

// A case that keeps its state in a block of its own, as a new case would.
struct TrialBlock : CaseBlock {
  float rate = 0.0f;
  // Also the target of the itrial row, so it starts from that row's default and not from 0.
  int steps_seen = 0;
};
// Declared ahead of its definition because the rows below name the case and the case in turn names
// the rows.
extern const ForcingCase trial_case;
constexpr Parameter kTrialRows[] = {
    {.name = "itrial",
     .type = ParameterType::integer,
     .default_value = 1,
     .unit = "",
     .meaning = "switch",
     .target = [](ModelState& s, ConfigLocals&) -> ParameterTarget {
       // The block is looked up at each call, so it must be in the state before a default is
       // stored through this row.
       return &case_block<TrialBlock>(s, trial_case).steps_seen;
     }},
    {.name = "tr_rate",
     .type = ParameterType::real,
     .default_value = 0.25f,
     .unit = "K s-1",
     .meaning = "rate",
     .target = [](ModelState& s, ConfigLocals&) -> ParameterTarget {
       return &case_block<TrialBlock>(s, trial_case).rate;
     }},
};
// The switch answers 1 whatever the itrial row has stored, which leaves steps_seen free to count.
// Each call of after_step adds 10, so the steps stand apart from the default of 1.
extern const ForcingCase trial_case{
    .group = "trial",
    .parameters = kTrialRows,
    .switch_value = [](const ModelState&) { return 1; },
    .highest_switch = 1,
    .switch_slip = [](int) { return ""; },
    .echo_or_zero = [](ModelState&, const ConfigLocals&) {},
    .starts = [](const ModelState&) { return false; },
    .set_up = nullptr,
    .time_factor = nullptr,
    .after_step = [](ModelState& s) { case_block<TrialBlock>(s, trial_case).steps_seen += 10; },
    .output = nullptr,
    .metadata = nullptr,
    .make_block = []() -> std::unique_ptr<CaseBlock> { return std::make_unique<TrialBlock>(); },
};

TEST(CaseBlocks, TheBlockTakesItsRowsDefaultsAndTheCaseRunsAfterEveryStep) {
  test::StateFixture f([](ModelState& s) { s.thermal_case.ithermal = 1; });
  f.grid(11, 6);
  f.base_state();
  ModelState& s = f.s;
  // Static because s.cases only views the array and does not own it.
  static const ForcingCase* const with_trial[] = {&trial_case};
  s.cases = with_trial;
  s.case_blocks.clear();
  // The block has to be in place before the loop over the rows, whose targets point into it.
  s.case_blocks.push_back(trial_case.make_block());
  ConfigLocals locals{};
  for (const Parameter& p : kTrialRows) store_default(p, s, locals);
  const TrialBlock& block = case_block<TrialBlock>(s, trial_case);
  EXPECT_EQ(block.rate, 0.25f);
  EXPECT_EQ(block.steps_seen, 1);
  take_step(s);
  take_step(s);
  // The default 1 plus 10 for each of two steps; a hook run once would give 11, and one run twice
  // per step 41.
  EXPECT_EQ(block.steps_seen, 21);
  static const ForcingCase* const without[] = {&trial_case, &trial_case};
  // Skipping both entries leaves an empty list of cases while the block itself is still held, so
  // the lookup must fail because the case is not listed.
  s.cases = std::span<const ForcingCase* const>(without).subspan(2);
  EXPECT_THROW(case_block<TrialBlock>(s, trial_case), std::logic_error);
}

}  // namespace
}  // namespace kosa
