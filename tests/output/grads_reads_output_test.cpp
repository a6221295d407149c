// The real GrADS opens the control file written here and reads the data file as the model laid it out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/output_file.h"
#include "output/data_records.h"
#include "output/grads.h"
#include "output/grads_batch.h"
#include "support/run_kosa.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

// A small sea-breeze state (v on, ten fields) written for two output times
// with distinct values everywhere, then described by its control file.
struct GradsReadsOutput : ::testing::Test {
  test::StateFixture f;
  ModelState& s = f.s;
  std::string dir;

  void SetUp() override { dir = test::fresh_directory("grads"); }

  void write_run(int nx, int nz, int times, int nplot = 300) {
    f.grid(nx, nz);
    s.vwind.ivflag = 1;
    s.seabreeze_case.iseabreeze = 1;
    s.grads.datfile = "case.dat" + std::string(72, ' ');
    for (int k = 1; k <= nz; ++k) {
      s.base.uinit[k] = 0.5f * static_cast<float>(k);
      s.base.tinit[k] = 300.0f + static_cast<float>(k);
      s.base.pib[k] = 0.9f;
      s.base.rou[k] = 1.0f;
    }
    s.units.ctl->open(dir + "/case.ctl");
    s.units.dat->open(dir + "/case.dat");
    for (int t = 1; t <= times; ++t) {
      for (int k = 1; k <= nz; ++k) {
        for (int i = 1; i <= nx; ++i) {
          const float x = static_cast<float>(i) + 0.01f * static_cast<float>(k) + 100.0f * static_cast<float>(t);
          s.uwind.u_now(i, k) = x;
          s.vwind.v_now(i, k) = -x;
          s.wwind.w_now(i, k) = 0.5f * x;
          s.ptemp.th_now(i, k) = 0.25f * x;
          s.piprt.pi_now(i, k) = 1.0e-5f * x;
          s.seabreeze_case.sb_hsrc(i, k) = 1.0e-3f * x;
        }
      }
      s.seabreeze_case.sb_fac = 0.5f * static_cast<float>(t);
      prepare_grads(s);
    }
    write_to_grads_ctl(s, nx, nz, nplot);
    s.units.dat->close();
  }

  // GrADS prints every field of every output time; each must equal its records.
  void expect_grads_reads_every_field(int nx, int nz, int times, const std::vector<std::string>& vars) {
    std::string script = "'open case.ctl'\n";
    for (int t = 1; t <= times; ++t) {
      for (const std::string& v : vars) script += test::print_field(v, t, nx - 2, nz - 2, v + " " + std::to_string(t));
    }
    script += "'quit'\n";
    const std::string out = test::run_grads(dir, script);
    bool framed = false;
    const auto records = test::split_records(test::read_file(dir + "/case.dat"), &framed);
    ASSERT_TRUE(framed);
    for (int t = 1; t <= times; ++t) {
      for (std::size_t n = 0; n < vars.size(); ++n) {
        const std::string label = vars[n] + " " + std::to_string(t);
        EXPECT_EQ(test::printed_values(out, label),
                  test::field_from_records(records, t, static_cast<int>(n) + 1, static_cast<int>(vars.size()), nz - 2))
            << label;
      }
    }
  }

  std::string query_file() {
    return test::run_grads(dir, "'open case.ctl'\nsay result\n'q file'\nsay result\n'quit'\n");
  }
};

const std::vector<std::string> kSeaBreezeVars = {"u", "up", "v", "w", "th", "thp", "pi", "pip", "ppmb", "sb_hsrc"};

TEST_F(GradsReadsOutput, ReadsEveryFieldOfEveryTimeAsWritten) {
  write_run(9, 7, 2);
  expect_grads_reads_every_field(9, 7, 2, kSeaBreezeVars);
}

TEST_F(GradsReadsOutput, ReadsASingleLevelGrid) {
  write_run(6, 3, 2);
  const std::string out = query_file();
  EXPECT_NE(out.find("Xsize = 4  Ysize = 1  Zsize = 1  Tsize = 2"), std::string::npos) << out;
  EXPECT_EQ(out.find("rror"), std::string::npos) << out;
  expect_grads_reads_every_field(6, 3, 2, kSeaBreezeVars);
}

TEST_F(GradsReadsOutput, ReadsCountsAndStepsWiderThanTheirColumns) {
  // 1000 minutes between outputs; 100000 times declared (only the first two
  // exist in the data file, which GrADS does not check at opening).
  write_run(5, 4, 2, 1000);
  s.grids.dt = 60.0f;
  s.units.ctl->open(dir + "/case.ctl");
  s.grads.nwrite = 100000;
  write_to_grads_ctl(s, 5, 4, 1000);
  const std::string ctl = test::read_file(dir + "/case.ctl");
  ASSERT_NE(ctl.find("TDEF 100000 LINEAR 00:00Z01JAN2000 1000mn\r\n"), std::string::npos) << ctl;
  const std::string out = test::run_grads(
      dir, "'open case.ctl'\nsay result\n'q file'\nsay result\n'set t 2'\n'q dims'\nsay result\n'quit'\n");
  EXPECT_NE(out.find("Tsize = 100000"), std::string::npos) << out;
  EXPECT_NE(out.find("Time = 16:40Z01JAN2000  T = 2"), std::string::npos) << out;
  expect_grads_reads_every_field(5, 4, 2, kSeaBreezeVars);
}

}  // namespace
}  // namespace kosa
