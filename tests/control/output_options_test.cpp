// The NetCDF and restart options of the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/options.h"

namespace kosa {
namespace {

// Checks the output and restart options by parsing whole command lines and comparing every
// resulting setting. The table covers accepted lines, each of which must end in a run; separate
// tests cover a missing or empty restart file, a value given to a plain flag, and the help text.
// As in main, the words follow a program name at argv[0].
ParsedOptions parse(const std::vector<const char*>& words) {
  std::vector<const char*> argv{"kosa"};
  argv.insert(argv.end(), words.begin(), words.end());
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

// The three flags are in the order netcdf, compress, write_restart. Compression is expected to be
// true even when no NetCDF file is asked for, because only --netcdf-uncompressed turns it off.
struct OutputCase {
  const char* name;
  std::vector<const char*> words;
  bool netcdf, compress, write_restart;
  const char* restart_path;
  const char* namelist_path;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class OutputOptions : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputOptions, SetWhatTheyName) {
  const OutputCase& c = GetParam();
  const ParsedOptions p = parse(c.words);
  // A failed parse stops the test here and shows the parser's message, since the settings below
  // mean something only for a run.
  ASSERT_EQ(p.action, ParsedOptions::Action::run) << p.error;
  EXPECT_EQ(p.options.netcdf, c.netcdf);
  EXPECT_EQ(p.options.netcdf_compress, c.compress);
  EXPECT_EQ(p.options.write_restart, c.write_restart);
  EXPECT_EQ(p.options.restart_path, c.restart_path);
  EXPECT_EQ(p.options.namelist_path, c.namelist_path);
}

// With both NetCDF options the uncompressed one holds, even when --netcdf comes after it. A bare
// --restart takes the next word as its file, so in the RestartNextWord case only the third word,
// branch.nml, is left to be the namelist.
const OutputCase kCases[] = {
    {"None", {}, false, true, false, "", ""},
    {"Netcdf", {"--netcdf"}, true, true, false, "", ""},
    {"Uncompressed", {"--netcdf-uncompressed", "case.nml"}, true, false, false, "", "case.nml"},
    {"BothNetcdfOptions", {"--netcdf-uncompressed", "--netcdf"}, true, false, false, "", ""},
    {"WriteRestart", {"--write-restart"}, false, true, true, "", ""},
    {"RestartNextWord",
     {"--restart", "spin.restart.nc", "branch.nml"},
     false,
     true,
     false,
     "spin.restart.nc",
     "branch.nml"},
    {"RestartAfterEquals", {"--restart=spin.restart.nc", "--netcdf"}, true, true, false, "spin.restart.nc", ""},
    {"RestartAndWriteRestart",
     {"--write-restart", "--restart", "a.restart.nc", "-"},
     false,
     true,
     true,
     "a.restart.nc",
     "-"},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, OutputOptions, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// A missing value and an empty one are separate errors: --restart as the last word has nothing to
// take, while --restart= supplies a name of no characters.
TEST(OutputOptions, RestartNeedsAFile) {
  EXPECT_EQ(parse({"--restart"}).action, ParsedOptions::Action::usage_error);
  EXPECT_EQ(parse({"--restart"}).error, "option '--restart' needs a value FILE");
  const ParsedOptions empty = parse({"--restart="});
  EXPECT_EQ(empty.action, ParsedOptions::Action::usage_error);
  EXPECT_EQ(empty.error, "option '--restart' needs a restart file, not an empty name");
  EXPECT_EQ(parse({"--netcdf=yes"}).error, "option '--netcdf' takes no value");
}

TEST(OutputOptions, HelpNamesThem) {
  const std::string help = help_text();
  // The trailing space keeps "--netcdf " from matching inside "--netcdf-uncompressed", so each
  // option must have its own entry.
  for (const char* option : {"--netcdf ", "--netcdf-uncompressed ", "--write-restart ", "--restart FILE "}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace kosa
