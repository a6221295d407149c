// A run that blows up stops at the first output time that shows it: that
// time is written, the control file describes the times written, the stop
// text names the field, the value, a grid point and the model time, and the
// exit status is 1 with no normal-stop banner.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "output/data_records.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::namelist;

struct BlowUp {
  const char* name;
  const char* grid_run;
  const char* environ;
  int nx, nz;
  int times;        // output times written, the one that shows the blow-up included (the one before it is finite)
  std::string err;  // the whole of standard error
};

void PrintTo(const BlowUp& c, std::ostream* os) { *os << c.name; }

class BlownUpRun : public ::testing::TestWithParam<BlowUp> {};

TEST_P(BlownUpRun, StopsAtTheOutputTimeThatShowsItAndSaysSo) {
  const BlowUp& c = GetParam();
  const auto r = test::run_kosa(namelist({{"grid_run", c.grid_run}, {"environ", c.environ}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out.find("normal model stop"), std::string::npos);
  EXPECT_NE(r.out.find("  done writing grads write number  " + std::to_string(c.times) + "\r\n"), std::string::npos);
  EXPECT_EQ(r.out.find("  done writing grads write number  " + std::to_string(c.times + 1) + "\r\n"),
            std::string::npos);

  // The pair on disk: the times written, only the last of them not finite.
  const int vars = 10, levels = c.nz - 2;  // the default sea breeze, v on
  const std::string ctl = test::read_file(r.workdir + "/testcase.ctl");
  EXPECT_NE(ctl.find("TDEF     " + std::to_string(c.times) + " LINEAR"), std::string::npos) << ctl;
  const auto records = test::split_records(test::read_file(r.workdir + "/testcase.dat"));
  ASSERT_EQ(records.size(), static_cast<std::size_t>(c.times * vars * levels));
  // The prognostic fields as written: u, v, w, thp and pip (fields 1, 3, 4, 6, 8).
  auto all_finite = [&](int time) {
    for (int field : {1, 3, 4, 6, 8}) {
      const int first = ((time - 1) * vars + field - 1) * levels;
      for (int n = first; n < first + levels; ++n) {
        for (float x : records[n]) {
          if (!std::isfinite(x)) return false;
        }
      }
    }
    return true;
  };
  if (c.times > 1) {
    EXPECT_TRUE(all_finite(c.times - 1));
  }
  EXPECT_FALSE(all_finite(c.times));
}

const std::string kUnstableDz100 =
    "kosa: warning: the compressible step is unstable: its acoustic Courant number 2 dt csnd sqrt(1/dx^2+1/dz^2) "
    "is 1.0049876 and, with the diffusion, it is stable only for dt below 0.9551211 s (or, with this dt, csnd below "
    "47.66228 m/s)\n";
const std::string kUnstableDt10 =
    "kosa: warning: the compressible step is unstable: its acoustic Courant number 2 dt csnd sqrt(1/dx^2+1/dz^2) "
    "is 4.1231055 and, with the diffusion, it is stable only for dt below 2.376931 s (or, with this dt, csnd below "
    "11.108131 m/s)\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BlownUpRun,
    ::testing::Values(
        // The default case on levels 100 m apart: warned about, and it blows up.
        BlowUp{
            "DefaultCaseWithDz100", "dz = 100.", "", 101, 84, 3,
            kUnstableDz100 + "STOP model blown up at time 600.: u is NaN at i = 2, k = 1 (written as output time 3)\n"},
        BlowUp{
            "TimeStepTenTimesTooLong", "nx=21, nz=12, dt=10, timend=3000, plot=300", "", 21, 12, 3,
            kUnstableDt10 + "STOP model blown up at time 600.: u is NaN at i = 2, k = 1 (written as output time 3)\n"},
        // A finite stability whose square overflows: no warning; the base state
        // (and so the total fields th and pi) is not finite from the start, the
        // prognostic fields after the first step.
        BlowUp{"BaseStateBeyondSinglePrecision", "nx=21, nz=12, timend=20, plot=10", "bvpbl = 1e19", 21, 12, 2,
               "STOP model blown up at time 10.: u is NaN at i = 2, k = 1 (written as output time 2)\n"}),
    [](const ::testing::TestParamInfo<BlowUp>& info) { return std::string(info.param.name); });

// A run whose last steps follow no output time (here plot lies beyond
// timend) and blow up still stops and says so at its end, instead of ending
// normally; the metadata says blown up too.
TEST(BlownUpRun, StopsAtTheEndWhenNoOutputTimeFollowsTheBlowUp) {
  const auto r = test::run_kosa(namelist({{"grid_run", "nx=21, nz=12, dt=10, timend=3000, plot=100000"}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("normal model stop"), std::string::npos);
  const std::string stop =
      "STOP model blown up at time 3000.: u is NaN at i = 2, k = 1 (after the last output time, "
      "1, not written)\n";
  EXPECT_TRUE(r.err.ends_with(stop)) << r.err;
  EXPECT_NE(test::read_file(r.workdir + "/testcase.json").find("\"status\": \"blown_up\""), std::string::npos);
}

}  // namespace
}  // namespace kosa
