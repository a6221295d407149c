// The default run of the compressible model: two hours to the normal stop.  (A
// warm thermal that rises is checked through the program's own steps in
// tests/dynamics/leapfrog_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/sounding.h"
#include "support/console_lines.h"
#include "support/run_kosa.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

using test::namelist;
using test::run_kosa;

// The items of a free-form line, split at blanks.
std::vector<std::string> items(const std::string& line) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while ((pos = line.find_first_not_of(' ', pos)) != std::string::npos) {
    std::size_t end = line.find(' ', pos);
    out.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

TEST(DefaultSeaBreezeRun, TakesItsStepsToTheNormalStopWithOutputEveryFiveMinutes) {
  auto r = run_kosa(namelist({}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto lines = test::console_lines(r.out);

  // The base-state tables, exactly as the sounding prints them for the defaults.
  test::StateFixture f;
  sounding(f.s);
  const std::string tables = f.take_output();
  EXPECT_NE(r.out.find(tables), std::string::npos) << "sounding tables missing or altered";
  EXPECT_NE(r.out.find("\r\n  k  2  tinit  300.  uinit  0.\r\n"), std::string::npos);
  EXPECT_NE(r.out.find("\r\n  called seabreeze\r\n  coriolis factor "), std::string::npos);

  // 25 output times (time 0 and every 300 steps), a diagnostic block after each of the 24 later ones.
  const auto written = test::lines_starting(r.out, "  done writing grads write number ");
  ASSERT_EQ(written.size(), 25u);
  EXPECT_EQ(written.back(), "  done writing grads write number  25");
  const auto times = test::lines_starting(r.out, "  time ");
  ASSERT_EQ(times.size(), 24u);
  for (std::size_t n = 0; n < times.size(); ++n) {
    const auto it = items(times[n]);
    ASSERT_GE(it.size(), 2u);
    EXPECT_EQ(it[1], std::to_string(300 * (n + 1)) + ".") << times[n];
  }
  EXPECT_EQ(test::lines_starting(r.out, "  wmax ").size(), 24u);
  EXPECT_EQ(test::lines_starting(r.out, "  umax ").size(), 24u);
  // Each diagnostic block follows its output line directly.
  for (std::size_t n = 0; n + 3 < lines.size(); ++n) {
    if (lines[n].rfind("  time ", 0) == 0) {
      EXPECT_EQ(lines[n - 1].rfind("  done writing grads write number ", 0), 0u) << n;
      EXPECT_EQ(lines[n + 1].rfind("  wmax ", 0), 0u);
      EXPECT_EQ(lines[n + 2].rfind("  umax ", 0), 0u);
    }
  }
  // The sea breeze has blown up a wind by the end, and nothing has gone non-finite.
  const auto last_u = items(test::lines_starting(r.out, "  umax ").back());
  EXPECT_GT(std::stof(last_u[1]), 0.1f);
  EXPECT_EQ(r.out.find("NaN"), std::string::npos);
  EXPECT_EQ(r.out.find("Inf"), std::string::npos);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 2], "   normal model stop");
}

}  // namespace
}  // namespace kosa
