// The parameter table: every row's default, and what a row of each kind
// makes the reader, the refusals, the record and the echo do.
#include "control/parameter_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "control/configuration.h"
#include "control/echo.h"
#include "control/make_model_state.h"
#include "control/parameter_reference.h"
#include "control/readnl.h"
#include "forcing/case_list.h"
#include "io/console.h"
#include "io/stop.h"

namespace kosa {
namespace {

// The tests follow a table row through its life: its default is stored in a target inside the
// model state or the configuration locals, a namelist group may overwrite it, the value enters the
// namelist record, and the echo shows it when it differs from the default. The real table is
// checked for its order, names and defaults; a small trial table, whose rows borrow two fields of
// the thermal case, exercises reading, refusal and echo. Defaults have to be stored before a group
// is read, because a variable that isn't set keeps what its target holds. The last tests compare
// the JSON and Markdown listings made from the same rows.
TEST(ParameterTable, EveryVariableOnceWithItsDefaultStoredInItsTarget) {
  const auto owner = make_model_state();
  ModelState& s = *owner;
  const ConfigLocals locals = store_defaults(s);
  std::set<std::string_view> names;
  for (const ParameterGroup& group : parameter_groups()) {
    for (const Parameter& p : group.parameters) {
      EXPECT_TRUE(names.insert(p.name).second) << p.name << " is declared twice";
      EXPECT_FALSE(differs_from_default(p, s, locals)) << p.name;
      const ParameterValue value = current_value(p, s, locals);
      if (const auto* text = std::get_if<std::string_view>(&p.default_value)) {
        EXPECT_EQ(std::get<std::string>(value), *text) << p.name;
      } else if (const int* i = std::get_if<int>(&p.default_value)) {
        EXPECT_EQ(std::get<int>(value), *i) << p.name;
      } else {
        EXPECT_EQ(std::get<float>(value), std::get<float>(p.default_value)) << p.name;
      }
      EXPECT_FALSE(p.meaning.empty()) << p.name;
    }
  }
}

// The groups are read in the order of the table: the general ones, then the
// cases in the order of their list.
TEST(ParameterTable, CasesFollowTheGeneralGroupsInTheOrderOfTheirList) {
  const auto groups = parameter_groups();
  const auto cases = forcing_cases();
  // Must hold before the loop, which indexes the cases with n - 5: group 5 pairs with case 0, and
  // a longer group list would run past the end of the cases.
  ASSERT_EQ(groups.size(), 5 + cases.size());
  for (std::size_t n = 0; n < groups.size(); ++n) {
    EXPECT_EQ(groups[n].forcing_case, n < 5 ? nullptr : cases[n - 5]) << groups[n].name;
    EXPECT_EQ(groups[n].confirmed, n > 0) << groups[n].name;
  }
  // A group that may be absent only after every group that must be there.
  bool optional_seen = false;
  for (const ParameterGroup& group : groups) {
    // Tested before the flag is updated, so the first group that may be absent passes; a required
    // group after it fails.
    EXPECT_FALSE(optional_seen && !group.may_be_absent) << group.name << " after a group that may be absent";
    optional_seen = optional_seen || group.may_be_absent;
  }
  EXPECT_EQ(find_parameter("rotunno_seabreeze", "sb_latitude")->unit, "degrees_north");
  // The lookup needs the right group as well as the name, although names are unique over the whole
  // table.
  EXPECT_EQ(find_parameter("thermal", "sb_latitude"), nullptr);
}

// A case's switch is the first row of its group: the configuration's
// warnings read it through switch_value, and `kosa --parameters` gives that
// row alone the values that turn the case on (1 up to the highest switch).
TEST(ParameterTable, TheFirstRowOfACaseGroupIsItsSwitch) {
  const auto owner = make_model_state();
  ModelState& s = *owner;
  ConfigLocals locals = store_defaults(s);
  const std::string json = parameters_json();
  std::size_t marked = 0;
  for (std::size_t at = json.find("\"switch_on\""); at != std::string::npos; at = json.find("\"switch_on\"", at + 1))
    ++marked;
  // One mark for each case and none elsewhere: a mark on a second row of a case or on a general
  // group would raise the count.
  EXPECT_EQ(marked, forcing_cases().size());
  for (const ForcingCase* c : forcing_cases()) {
    // Writing 7 through the row's target and reading it back through switch_value shows that both
    // reach the same variable.
    const Parameter& first = c->parameters.front();
    *std::get<int*>(first.target(s, locals)) = 7;
    EXPECT_EQ(c->switch_value(s), 7) << c->group;
    // The first match is the right row because no name occurs twice in the table.
    const std::size_t row = json.find("\"name\": \"" + std::string(first.name) + "\"");
    ASSERT_NE(row, std::string::npos) << first.name;
    // Cut at the line's end, so that the marks of later rows can't satisfy the checks below.
    const std::string line = json.substr(row, json.find('\n', row) - row);
    const std::string last = std::to_string(c->highest_switch) + "]}";
    EXPECT_NE(line.find("\"switch_on\": [1"), std::string::npos) << line;
    // The list of switch values closes the row's object; the comma is missing only on the last row
    // of the listing. A highest switch of 3 would end the line in 3]} with or without a comma.
    EXPECT_TRUE(line.ends_with(last) || line.ends_with(last + ",")) << line;
  }
}

// A group of a choice and a real of the newer kind, shown only when changed.
constexpr std::string_view kSchemes[] = {"centred", "upwind5", "monotone"};
// The choice is kept as an integer, the index of its name in kSchemes, so its target is an int
// although its default is given as text. The real row's bounds are both allowed values.
constexpr Parameter kTrial[] = {
    {.name = "advect",
     .type = ParameterType::choice,
     .default_value = "centred",
     .unit = "",
     .meaning = "advection scheme",
     .target = in_state<&ModelState::thermal_case, &ThermalCase::ithermal>,
     .choices = kSchemes,
     .echo = Echo::when_changed},
    {.name = "xcnt",
     .type = ParameterType::real,
     .default_value = 1500.0f,
     .unit = "m",
     .meaning = "centre",
     .target = in_state<&ModelState::thermal_case, &ThermalCase::zcnt>,
     .range = {.kind = ParameterRange::Kind::between, .low = 0.0f, .high = 2000.0f},
     .echo = Echo::when_changed},
};
constexpr ParameterGroup kTrialGroup{.name = "trial", .parameters = kTrial};

// Reads one trial group into a fresh state and keeps what came of it. The owner is declared before
// the reference that is bound to it, as members are initialized in that order. The state holds the
// address of the console member, so an object of this type must stay where it was built.
struct TrialRun {
  std::unique_ptr<ModelState> owner = make_model_state();
  ModelState& s = *owner;
  io::Console console = io::Console::capture();
  ConfigLocals locals{};
  std::string stop_text;

  // The body is wrapped into a complete group, so an empty body still gives a group that is
  // present but sets nothing.
  explicit TrialRun(const std::string& body) {
    s.units.console = &console;
    for (const Parameter& p : kTrial) store_default(p, s, locals);
    std::istringstream in("&trial " + body + " /\n");
    io::NamelistReader reader(in);
    // A refusal arrives as a Stop exception; keeping its text lets a test compare it, and an empty
    // text means the group was read.
    try {
      read_parameter_group(s, reader, kTrialGroup, locals);
    } catch (const Stop& e) {
      stop_text = e.text;
    }
  }
  // Clears the console first, so the confirmation line from reading is lost: check that line
  // before calling this. The expected lines start with three blanks, the two passed here and one
  // more.
  std::string echo() {
    console.clear();
    echo_changed(s, locals, kTrial, "  ");
    return console.text();
  }
};

struct ChoiceCase {
  const char* name;
  const char* body;
  int index;             // the value stored, or -1 for a refusal
  // For a refusal, with index -1, this holds the expected stop text instead.
  const char* recorded;  // the value in the record
  const char* echo;      // the echo lines
};

class ChoiceRow : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceRow, StoresTheIndexRecordsTheNameAndEchoesOnlyAChange) {
  const ChoiceCase& c = GetParam();
  TrialRun run(c.body);
  if (c.index < 0) {
    EXPECT_EQ(run.stop_text, c.recorded);
    return;
  }
  ASSERT_EQ(run.stop_text, "");
  EXPECT_EQ(run.s.thermal_case.ithermal, c.index);
  // Both rows are recorded even when the body sets neither. The count is asserted because the next
  // line takes the first element.
  ASSERT_EQ(run.s.namelist_record.values.size(), 2u);
  // The record follows the table and not the input: with only xcnt = 250. set, the first entry is
  // still advect with its default, centred.
  const NamelistValue& v = run.s.namelist_record.values[0];
  EXPECT_EQ(v.group, "trial");
  EXPECT_EQ(std::get<std::string>(v.value), c.recorded);
  // The record points at the table's own row, so the rows must live as long as the record is used.
  EXPECT_EQ(v.parameter, &kTrial[0]);
  EXPECT_EQ(run.console.text(), "Namelist trial sucessfully read.\r\n");
  EXPECT_EQ(run.echo(), c.echo);
}

// The echo depends on the value and not on whether it was set: advect = 'centred' prints nothing.
// 'MONOTONE' is stored as 2 and recorded in the table's spelling. The upper bound 2000 is accepted
// and 2000.5 refused, while a NaN is refused as not finite before any talk of bounds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoiceRow,
    ::testing::Values(
        ChoiceCase{"NotSet", "", 0, "centred", ""},
        ChoiceCase{"Set", "advect = 'upwind5'", 1, "upwind5", "   ADVECT = upwind5 advection scheme\r\n"},
        ChoiceCase{"AnyLetterCase", "advect = 'MONOTONE'", 2, "monotone", "   ADVECT = monotone advection scheme\r\n"},
        ChoiceCase{"TheDefaultSetIsNoChange", "advect = 'centred', xcnt = 1500.", 0, "centred", ""},
        ChoiceCase{"RealChanged", "xcnt = 250.", 0, "centred", "   XCNT =  250.  centre (m)\r\n"},
        ChoiceCase{"Unknown", "advect = 'upwind3'", -1,
                   "advect must be one of 'centred', 'upwind5' or 'monotone', not 'upwind3'", ""},
        ChoiceCase{"Empty", "advect = ''", -1, "advect must be one of 'centred', 'upwind5' or 'monotone', not ''", ""},
        ChoiceCase{"OutOfRange", "xcnt = 2000.5", -1, "xcnt must lie between 0 and 2000", ""},
        ChoiceCase{"BoundsIncluded", "xcnt = 2000.", 0, "centred", "   XCNT =  2000.  centre (m)\r\n"},
        ChoiceCase{"NotANumber", "xcnt = NaN", -1, "xcnt must be a finite number", ""}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// The general part shows the changed newer variables of the general groups
// only, one blank in; a case's show in its block.
TEST(ParameterTable, TheGeneralPartEchoesTheChangedVariablesOfTheGeneralGroups) {
  // The trial rows are split in two: the choice goes to a group tied to a forcing case, the real
  // to a general one. Both are changed below, yet only XCNT may appear.
  const ParameterGroup groups[] = {
      {.name = "case", .parameters = std::span(kTrial).first(1), .forcing_case = forcing_cases().front()},
      {.name = "trial", .parameters = std::span(kTrial).last(1)}};
  TrialRun run("advect = 'upwind5', xcnt = 250.");
  run.console.clear();
  echo_changed_general(run.s, run.locals, groups);
  EXPECT_EQ(run.console.text(), "  XCNT =  250.  centre (m)\r\n");
}

// A group that may be absent keeps its defaults when it is, without a
// confirmation line; when it is there it is read and confirmed.
TEST(ParameterTable, AGroupThatMayBeAbsentKeepsItsDefaults) {
  constexpr ParameterGroup optional{.name = "trial", .parameters = kTrial, .may_be_absent = true};
  // An empty input and one holding only another group both count as absent and leave 1500; only
  // the third input reaches the target, with 250.
  for (const auto& [input, zcnt, console] :
       {std::tuple<const char*, float, const char*>{"", 1500.0f, ""},
        {"&other x = 1 /\n", 1500.0f, ""},
        {"&trial xcnt = 250. /\n", 250.0f, "Namelist trial sucessfully read.\r\n"}}) {
    // A fresh state for each input, so neither a value nor a record entry carries over to the
    // next.
    auto owner = make_model_state();
    ModelState& s = *owner;
    io::Console out = io::Console::capture();
    s.units.console = &out;
    ConfigLocals locals{};
    for (const Parameter& p : kTrial) store_default(p, s, locals);
    std::istringstream in(input);
    io::NamelistReader reader(in);
    read_parameter_group(s, reader, optional, locals);
    EXPECT_EQ(s.thermal_case.zcnt, zcnt) << input;
    EXPECT_EQ(out.text(), console) << input;
    // Defaults are recorded for an absent group too, so the count is the same for all three
    // inputs.
    EXPECT_EQ(s.namelist_record.values.size(), 2u) << input;
  }
}

// The reference lists every row once, in reading order.
TEST(ParameterReference, JsonAndMarkdownHaveOneLinePerRow) {
  std::size_t rows = 0;
  for (const ParameterGroup& group : parameter_groups()) rows += group.parameters.size();
  const std::string json = parameters_json();
  const std::string markdown = parameters_markdown();
  // The two extra lines are the brackets around the JSON array, and in Markdown the heading and
  // the rule under it. A line break inside a row's text would upset the count.
  EXPECT_EQ(static_cast<std::size_t>(std::count(json.begin(), json.end(), '\n')), rows + 2);
  EXPECT_EQ(static_cast<std::size_t>(std::count(markdown.begin(), markdown.end(), '\n')), rows + 2);
  EXPECT_NE(json.find("\n  {\"group\": \"rotunno_seabreeze\", \"name\": \"sb_latitude\", \"type\": \"real\", "
                      "\"default\": 60.0, \"unit\": \"degrees_north\", \"meaning\": "
                      "\"latitude of the Coriolis parameter; 0 switches rotation (and v) off\", \"range\": "
                      "\"-90 to 90 when iseabreeze = 1\"},\n"),
            std::string::npos)
      << json;
  EXPECT_NE(markdown.find("\n| `grid_run` | `dx` | real | 1000.0 | m | horizontal grid spacing | > 0, finite |\n"),
            std::string::npos)
      << markdown;
}

// What --parameters says of each kind of range, and a "|" kept in its cell.
TEST(ParameterReference, EachKindOfRangeInWordsAndTextsKeptInTheirCells) {
  using Kind = ParameterRange::Kind;
  // Builds a row that exists only to be described; its target can be null because the description
  // needs no model state.
  const auto row = [](ParameterType type, ParameterRange range, std::string_view text = {}) {
    return Parameter{.name = "v",
                     .type = type,
                     .default_value = 0,
                     .unit = "",
                     .meaning = "m",
                     .target = nullptr,
                     .range = range,
                     .range_text = text};
  };
  EXPECT_EQ(range_description(kTrial[0]), "'centred', 'upwind5' or 'monotone'");
  EXPECT_EQ(range_description(kTrial[1]), "0 to 2000");
  // With no range given, the words depend on the type: a real must still be finite, just as with
  // the explicit finite kind.
  EXPECT_EQ(range_description(row(ParameterType::integer, {})), "any integer");
  EXPECT_EQ(range_description(row(ParameterType::real, {})), "any finite number");
  EXPECT_EQ(range_description(row(ParameterType::integer, {.kind = Kind::at_least, .low = 3.0f})), ">= 3");
  EXPECT_EQ(range_description(row(ParameterType::real, {.kind = Kind::positive})), "> 0, finite");
  EXPECT_EQ(range_description(row(ParameterType::real, {.kind = Kind::above, .low = -0.5f})), "> -0.5, finite");
  EXPECT_EQ(range_description(row(ParameterType::real, {.kind = Kind::finite})), "any finite number");
  // A text given with the row replaces the words made from its kind, here those for a positive
  // number.
  EXPECT_EQ(range_description(row(ParameterType::real, {.kind = Kind::positive}, "1 or 2")), "1 or 2");

  static constexpr Parameter kPiped[] = {{.name = "p",
                                          .type = ParameterType::integer,
                                          .default_value = 7,
                                          .unit = "",
                                          .meaning = "a | b",
                                          .target = nullptr}};
  const ParameterGroup piped[] = {{.name = "g", .parameters = kPiped}};
  // A bare bar would split the Markdown cell in two, so it gets a backslash; the JSON below keeps
  // it as it is. The empty unit leaves an empty cell, so the columns stay aligned.
  EXPECT_EQ(parameters_markdown(piped),
            "| Group | Name | Type | Default | Unit | Meaning | Range |\n|---|---|---|---|---|---|---|\n"
            "| `g` | `p` | integer | 7 |  | a \\| b | any integer |\n");
  EXPECT_EQ(parameters_json(piped),
            "[\n  {\"group\": \"g\", \"name\": \"p\", \"type\": \"integer\", \"default\": 7, \"unit\": \"\", "
            "\"meaning\": \"a | b\", \"range\": \"any integer\"}\n]\n");
}

}  // namespace
}  // namespace kosa
