// The one table of output fields: what the self-describing files say of each
// field, in the order of the data file, under the run's switches.
#include "output/output_variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/state_fixture.h"

namespace kosa {
namespace {

// Pins the table that output_variables builds from a state: which fields it lists, in which order,
// and with what name, description and units. One test turns the switches on and compares whole
// rows through Described; the other keeps the fixture's defaults and compares names only. Both
// compare complete vectors, so a field that is added, dropped, moved or reworded fails.
struct Described {
  std::string name, long_name, units;
  bool operator==(const Described&) const = default;
};

// Copies the three texts of each row, so that EXPECT_EQ can check order and length together with
// the wording.
std::vector<Described> described(const ModelState& s) {
  std::vector<Described> d;
  for (const OutputVariable& v : output_variables(s)) d.push_back({v.name, v.long_name, v.units});
  return d;
}

TEST(OutputVariables, EveryFieldOnNamesItsUnitsAndDescriptionInFileOrder) {
  test::StateFixture f([](ModelState& s) {
    s.blktr.ipressure = 1;
    s.strfcn_case.istrfcn = 1;
    s.heatsrc_case.ihsrc = 1;
    s.seabreeze_case.iseabreeze = 1;
  });
  f.s.vwind.ivflag = 1;
  // Eight unconditional fields, v, nine pressure and acceleration fields, str, hsrc and sb_hsrc
  // make the 21 rows. v stands third, between up and w, not among the optional fields at the end.
  const std::vector<Described> expected = {
      {"u", "horizontal velocity", "m s-1"},
      {"up", "pert horizontal velocity", "m s-1"},
      {"v", "north-south velocity", "m s-1"},
      {"w", "vertical velocity", "m s-1"},
      {"th", "potential temperature", "K"},
      {"thp", "pert potential temperature", "K"},
      {"pi", "ndim pressure", "1"},
      {"pip", "pert ndim pressure", "1"},
      {"ppmb", "pert pressure in millibars", "hPa"},
      {"pbyc", "buoyancy pressure in millibars", "hPa"},
      {"pdyn", "dynamic pressure in millibars", "hPa"},
      {"ptot", "total pressure in millibars", "hPa"},
      {"dudtd", "U acceleration - dynamic", "m s-2"},
      {"dudtb", "U acceleration - buoyancy", "m s-2"},
      {"dudtt", "U acceleration - total", "m s-2"},
      {"dwdtd", "W acceleration - dynamic", "m s-2"},
      {"dwdtb", "W acceleration - buoyancy", "m s-2"},
      {"dwdtt", "W acceleration - total", "m s-2"},
      {"str", "streamfunction", "kg m-1 s-2"},
      {"hsrc", "heat source", "K s-1"},
      {"sb_hsrc", "seabreeze heat source", "K s-1"},
  };
  EXPECT_EQ(described(f.s), expected);
}

TEST(OutputVariables, NoSwitchOnLeavesTheEightFieldsEveryRunWrites) {
  test::StateFixture f;
  std::vector<std::string> names;
  for (const OutputVariable& v : output_variables(f.s)) names.push_back(v.name);
  EXPECT_EQ(names, (std::vector<std::string>{"u", "up", "w", "th", "thp", "pi", "pip", "ppmb"}));
}

}  // namespace
}  // namespace kosa
