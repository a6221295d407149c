// The command-line table: what each command line asks for.
#include "control/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/version.h"

namespace kosa {
namespace {

using Action = ParsedOptions::Action;

// Each row gives the words typed after the program name and the action they must lead to; parse
// turns them into an argument vector, and the parameterized test compares the result. The tests
// after the table check what its rows don't carry: the chosen format of the parameter listing,
// whether a path names a file to read, and the texts of the help and the version.
struct CommandLine {
  const char* name;
  std::vector<const char*> words;  // after the program name
  Action action;
  const char* namelist_path;  // for Action::run
  const char* error;          // for Action::usage_error
};

// Puts a program name in front, since parse_options takes a vector as main receives it: two words
// give a count of 3. The words are string literals, so they outlive the local vector.
ParsedOptions parse(const std::vector<const char*>& words) {
  std::vector<const char*> argv{"kosa"};
  argv.insert(argv.end(), words.begin(), words.end());
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

class OptionsTable : public ::testing::TestWithParam<CommandLine> {};

TEST_P(OptionsTable, ParsesToTheExpectedAction) {
  const CommandLine& c = GetParam();
  const ParsedOptions p = parse(c.words);
  EXPECT_EQ(p.action, c.action);
  // The path is compared only for a run and the error only for a usage error; in other rows those
  // columns are fillers that nothing checks.
  if (c.action == Action::run) {
    EXPECT_EQ(p.options.namelist_path, c.namelist_path);
  }
  if (c.action == Action::usage_error) {
    EXPECT_EQ(p.error, c.error);
  }
}

// Words are taken from left to right and the first that settles the action wins: --version before
// --help gives the version, and --bogus before --help is an error. A file name settles nothing
// yet, so --help after it still gives help.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsTable,
    ::testing::Values(
        CommandLine{"Nothing", {}, Action::run, "", ""},
        CommandLine{"FileArgument", {"cases/warm_thermal.nml"}, Action::run, "cases/warm_thermal.nml", ""},
        CommandLine{"DashIsStandardInput", {"-"}, Action::run, "-", ""},
        CommandLine{"DoubleDashEndsOptions", {"--", "--odd-name.nml"}, Action::run, "--odd-name.nml", ""},
        CommandLine{"Help", {"--help"}, Action::help, "", ""}, CommandLine{"ShortHelp", {"-h"}, Action::help, "", ""},
        CommandLine{"HelpWinsOverAFile", {"case.nml", "--help"}, Action::help, "", ""},
        CommandLine{"Version", {"--version"}, Action::version, "", ""},
        CommandLine{"FirstOfHelpAndVersion", {"--version", "--help"}, Action::version, "", ""},
        CommandLine{"Parameters", {"--parameters"}, Action::parameters, "", ""},
        CommandLine{"ParametersTakeNoNextWord", {"--parameters", "case.nml"}, Action::parameters, "", ""},
        CommandLine{"ParametersFormat",
                    {"--parameters=yaml"},
                    Action::usage_error,
                    "",
                    "option '--parameters' takes json or markdown, not 'yaml'"},
        CommandLine{"UnknownLongOption", {"--verbose"}, Action::usage_error, "", "unknown option '--verbose'"},
        CommandLine{"UnknownShortOption", {"-x"}, Action::usage_error, "", "unknown option '-x'"},
        CommandLine{
            "UnknownOptionBeforeHelp", {"--bogus", "--help"}, Action::usage_error, "", "unknown option '--bogus'"},
        CommandLine{"FlagWithAValue", {"--version=2"}, Action::usage_error, "", "option '--version' takes no value"},
        CommandLine{
            "SecondFile", {"a.nml", "b.nml"}, Action::usage_error, "", "one namelist only: 'a.nml' and 'b.nml'"},
        CommandLine{"FileAndDash", {"a.nml", "-"}, Action::usage_error, "", "one namelist only: 'a.nml' and '-'"}),
    [](const ::testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });

// The last parse shows that the format already chosen survives a later --help.
TEST(Options, ParametersAsJsonUnlessMarkdownIsAsked) {
  EXPECT_FALSE(parse({"--parameters"}).parameters_markdown);
  EXPECT_FALSE(parse({"--parameters=json"}).parameters_markdown);
  EXPECT_TRUE(parse({"--parameters=markdown"}).parameters_markdown);
  EXPECT_TRUE(parse({"--parameters=markdown", "--help"}).parameters_markdown);
  EXPECT_NE(help_text().find("--parameters[=FORMAT]"), std::string::npos);
}

// A dash stands for standard input, so it doesn't count as a file.
TEST(Options, ReadsAFileOnlyForARealPath) {
  RunOptions o;
  EXPECT_FALSE(reads_file(o));
  o.namelist_path = "-";
  EXPECT_FALSE(reads_file(o));
  o.namelist_path = "x.nml";
  EXPECT_TRUE(reads_file(o));
}

TEST(Options, HelpListsEveryOptionAndTheVersion) {
  const std::string help = help_text();
  // A reverse search from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(help.rfind("usage: kosa [OPTION]... [NAMELIST]\n", 0), 0u);
  EXPECT_NE(help.find("-h, --help"), std::string::npos);
  EXPECT_NE(help.find("--version"), std::string::npos);
  EXPECT_NE(help.find("kosa " + std::string(version()) + "\n"), std::string::npos);
  EXPECT_EQ(usage_line().find('\n'), std::string::npos);
}

// The literal must change together with the project's version.
TEST(Version, IsTheProjectVersion) { EXPECT_EQ(version(), "1.1.0"); }

}  // namespace
}  // namespace kosa
