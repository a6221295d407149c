// The run's spine seen from outside: step and output cadence, diagnostics, the end of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/console_lines.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::lines_starting;

using test::namelist;
using test::run_kosa;

// A small sea-breeze grid keeps these runs fast; the cadence does not depend on it.
std::string run_with(const char* grid) { return namelist({{"grid_run", grid}}); }

struct Cadence {
  const char* name;
  const char* grid;
  int outputs;                     // output times written, the initial one included
  std::vector<std::string> times;  // the " time " diagnostic lines' first items
  const char* plot_line;
};

class TimeLoopCadence : public ::testing::TestWithParam<Cadence> {};

TEST_P(TimeLoopCadence, OutputsFallEveryNplotStepsWhileTimeIsAtMostTimend) {
  const Cadence& c = GetParam();
  auto r = run_kosa(run_with(c.grid));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_starting(r.out, "  done writing grads write number ").size(), static_cast<std::size_t>(c.outputs));
  auto times = lines_starting(r.out, "  time ");
  ASSERT_EQ(times.size(), c.times.size()) << r.out;
  for (std::size_t n = 0; n < times.size(); ++n) EXPECT_EQ(times[n].substr(0, c.times[n].size()), c.times[n]);
  EXPECT_EQ(lines_starting(r.out, "  wmax ").size(), c.times.size());
  EXPECT_EQ(lines_starting(r.out, "  umax ").size(), c.times.size());
  auto plot = lines_starting(r.out, "  plot interval ");
  ASSERT_EQ(plot.size(), 1u);
  EXPECT_EQ(plot[0], c.plot_line);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeLoopCadence,
                         ::testing::Values(
                             // Five steps at 2, 4, 6, 8, 10; outputs at 0, 4, 8.
                             Cadence{"FiveStepsOutputEveryTwo",
                                     "nx=21, nz=12, dt=2, timend=10, plot=4",
                                     3,
                                     {"  time  4. ", "  time  8. "},
                                     "  plot interval  4.  sec or  2  time steps"},
                             // plot < dt: nplot = 0, only the initial output, no diagnostics.
                             Cadence{"PlotShorterThanDt",
                                     "nx=21, nz=12, dt=2, timend=10, plot=1",
                                     1,
                                     {},
                                     "  plot interval  1.  sec or  0  time steps"},
                             // timend < dt: no step at all, the end of the run still happens.
                             Cadence{"TimendShorterThanDt",
                                     "nx=21, nz=12, dt=2, timend=1, plot=2",
                                     1,
                                     {},
                                     "  plot interval  2.  sec or  1  time steps"},
                             // plot not a multiple of dt: output every 4 s while the line still shows 5.
                             Cadence{"PlotNotAMultipleOfDt",
                                     "nx=21, nz=12, dt=2, timend=8, plot=5",
                                     3,
                                     {"  time  4. ", "  time  8. "},
                                     "  plot interval  5.  sec or  2  time steps"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EndOfRun, ClosingBannerFollowsTheControlFileAndExitStatusIsZero) {
  auto r = run_kosa(run_with("nx=21, nz=12, dt=2, timend=4, plot=2"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string banner =
      "  =========================================== \r\n"
      "   normal model stop\r\n"
      "  =========================================== \r\n";
  ASSERT_GE(r.out.size(), banner.size());
  EXPECT_EQ(r.out.substr(r.out.size() - banner.size()), banner);
  EXPECT_NE(r.out.find("  using blktri to get initial pressure field\r\n"), std::string::npos);
}

TEST(Diagnostics, AFieldAtRestReportsZeroAtLocationZero) {
  // No sea breeze heating reaches w in the first steps of a resting run with the
  // thermal at zero amplitude: every maximum stays 0 at location 0, 0.
  auto r = run_kosa(namelist({{"grid_run", "nx=21, nz=12, dt=1, timend=2, plot=1"},
                              {"thermal", "ithermal=1, delt=0."},
                              {"rotunno_seabreeze", "iseabreeze=0"}}));
  ASSERT_EQ(r.status, 0) << r.err;
  auto th = lines_starting(r.out, "  time ");
  ASSERT_EQ(th.size(), 2u);
  EXPECT_EQ(th[0], "  time  1.  thmax  0. 0. 0");
  auto w = lines_starting(r.out, "  wmax ");
  EXPECT_EQ(w[0], "  wmax  0. 0. 0.  thsum  0.");
}

// A step count beyond the integer range is refused before anything is written.
TEST(TimeLoop, AStepCountThatDoesNotFitIsRefused) {
  auto r = run_kosa(namelist({{"grid_run", "nx=2, nz=3, dt=1, timend=1e10, plot=1e9"},
                              {"thermal", "ithermal=1"},
                              {"rotunno_seabreeze", "iseabreeze=0"}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "STOP timend too long for dt: a run takes at most 2147483646 steps\n");
  EXPECT_TRUE(std::filesystem::is_empty(r.workdir));
}

}  // namespace
}  // namespace kosa
