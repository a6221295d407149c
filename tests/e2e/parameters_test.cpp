// kosa --parameters: the parameter table on standard output, and the
// README's parameter reference held to it.
#include <gtest/gtest.h>

#include <string>

#include "control/parameter_reference.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::read_file;
using test::run_kosa;
using test::source_path;

TEST(Parameters, JsonAndMarkdownOnStandardOutputAndNothingRun) {
  for (const auto& [args, expected] :
       {std::pair<std::vector<std::string>, std::string>{{"--parameters"}, parameters_json()},
        {{"--parameters=json"}, parameters_json()},
        {{"--parameters=markdown", "case.nml"}, parameters_markdown()}}) {
    const auto r = run_kosa(test::namelist({}), "", args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_EQ(r.out, expected) << args[0];
    EXPECT_EQ(read_file(r.workdir + "/testcase.ctl"), "") << args[0] << ": a run was made";
  }
}

// The README's table is the program's, so that neither goes stale: paste
// `kosa --parameters=markdown` between the two markers when a row changes.
TEST(Parameters, TheReadmeReferenceIsTheTable) {
  const std::string readme = read_file(source_path("README.md"));
  const std::string begin = "<!-- parameter table: the output of kosa --parameters=markdown -->\n";
  const std::string end = "<!-- end of the parameter table -->\n";
  const std::size_t from = readme.find(begin);
  ASSERT_NE(from, std::string::npos) << "no start marker in README.md";
  const std::size_t to = readme.find(end, from);
  ASSERT_NE(to, std::string::npos) << "no end marker in README.md";
  const auto r = run_kosa("", "", {"--parameters=markdown"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()), r.out);
}

}  // namespace
}  // namespace kosa
