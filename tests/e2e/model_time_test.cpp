// Model time is n dt over a step count fixed at start-up: a timend that is a
// whole multiple of dt is reached whatever dt, and the output times fall
// where plot says, where a running sum of dt in single precision would miss
// the last one or drift away from the steps taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/console_lines.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::lines_starting;

struct Clock {
  const char* name;
  const char* grid_run;
  int outputs;            // output times written, the initial one included
  std::string last_time;  // the start of the last " time " line
  std::string plot_line;  // the " plot interval " line
  std::string tdef;       // the control file's time axis
};

void PrintTo(const Clock& c, std::ostream* os) { *os << c.name; }

class ModelTime : public ::testing::TestWithParam<Clock> {};

TEST_P(ModelTime, ReachesTimendAndWritesEveryOutputTime) {
  const Clock& c = GetParam();
  const auto r = test::run_kosa(test::namelist({{"grid_run", c.grid_run}}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines_starting(r.out, "  done writing grads write number ").size(), static_cast<std::size_t>(c.outputs));
  const auto times = lines_starting(r.out, "  time ");
  ASSERT_EQ(times.size(), static_cast<std::size_t>(c.outputs - 1));
  EXPECT_EQ(times.back().substr(0, c.last_time.size()), c.last_time);
  const auto plot = lines_starting(r.out, "  plot interval ");
  ASSERT_EQ(plot.size(), 1u);
  EXPECT_EQ(plot[0], c.plot_line);
  EXPECT_NE(test::read_file(r.workdir + "/testcase.ctl").find(c.tdef + "\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModelTime,
    ::testing::Values(
        // A sum of 0.2 in single precision passes 900 after 4499 steps.
        Clock{"FifthOfASecondToFifteenMinutes", "nx=21, nz=12, dt=0.2, timend=900, plot=300", 4, "  time  900.  ",
              "  plot interval  300.  sec or  1500  time steps", "TDEF     4 LINEAR 00:00Z01JAN2000   5mn"},
        // A day in tenths of a second: a sum of 0.1 takes 855000 steps to its
        // last output at 86231.78 s and writes 286 times.  The smallest grid
        // keeps the 864000 steps short.
        Clock{"TenthOfASecondToADay", "nx=4, nz=3, dt=0.1, timend=86400, plot=300", 289, "  time  86400.  ",
              "  plot interval  300.  sec or  3000  time steps", "TDEF   289 LINEAR 00:00Z01JAN2000   5mn"},
        // Exact sums: the same as before, step for step.
        Clock{"QuarterSecond", "nx=21, nz=12, dt=0.25, timend=60, plot=15", 5, "  time  60.  ",
              "  plot interval  15.  sec or  60  time steps", "TDEF     5 LINEAR 00:00Z01JAN2000   1mn"}),
    [](const ::testing::TestParamInfo<Clock>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kosa
