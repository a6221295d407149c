// The default run's GrADS files, byte for byte, and the real GrADS reading them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/data_records.h"
#include "output/grads_batch.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::namelist;
using test::run_kosa;

// testcase.ctl of the run with every group empty: 101 x 84 points, dx 1 km,
// dz 250 m, 25 output times 5 minutes apart, the sea breeze with v on.
const std::string kDefaultControlFile = "DSET ^testcase.dat" + std::string(68, ' ') +
                                        "\r\n"  // the name in all 80 positions
                                        "TITLE KOSA demo simulation\r\n"
                                        "OPTIONS sequential\r\n"
                                        "UNDEF -9.99E33\r\n"
                                        "XDEF  99 LINEAR    0.50000   1.00000\r\n"
                                        "YDEF 1 LINEAR 1.0 1.0\r\n"
                                        "ZDEF  82 levels\r\n"
                                        "     0.125\r\n"
                                        "     0.375\r\n"
                                        "     0.625\r\n"
                                        "     0.875\r\n"
                                        "     1.125\r\n"
                                        "     1.375\r\n"
                                        "     1.625\r\n"
                                        "     1.875\r\n"
                                        "     2.125\r\n"
                                        "     2.375\r\n"
                                        "     2.625\r\n"
                                        "     2.875\r\n"
                                        "     3.125\r\n"
                                        "     3.375\r\n"
                                        "     3.625\r\n"
                                        "     3.875\r\n"
                                        "     4.125\r\n"
                                        "     4.375\r\n"
                                        "     4.625\r\n"
                                        "     4.875\r\n"
                                        "     5.125\r\n"
                                        "     5.375\r\n"
                                        "     5.625\r\n"
                                        "     5.875\r\n"
                                        "     6.125\r\n"
                                        "     6.375\r\n"
                                        "     6.625\r\n"
                                        "     6.875\r\n"
                                        "     7.125\r\n"
                                        "     7.375\r\n"
                                        "     7.625\r\n"
                                        "     7.875\r\n"
                                        "     8.125\r\n"
                                        "     8.375\r\n"
                                        "     8.625\r\n"
                                        "     8.875\r\n"
                                        "     9.125\r\n"
                                        "     9.375\r\n"
                                        "     9.625\r\n"
                                        "     9.875\r\n"
                                        "    10.125\r\n"
                                        "    10.375\r\n"
                                        "    10.625\r\n"
                                        "    10.875\r\n"
                                        "    11.125\r\n"
                                        "    11.375\r\n"
                                        "    11.625\r\n"
                                        "    11.875\r\n"
                                        "    12.125\r\n"
                                        "    12.375\r\n"
                                        "    12.625\r\n"
                                        "    12.875\r\n"
                                        "    13.125\r\n"
                                        "    13.375\r\n"
                                        "    13.625\r\n"
                                        "    13.875\r\n"
                                        "    14.125\r\n"
                                        "    14.375\r\n"
                                        "    14.625\r\n"
                                        "    14.875\r\n"
                                        "    15.125\r\n"
                                        "    15.375\r\n"
                                        "    15.625\r\n"
                                        "    15.875\r\n"
                                        "    16.125\r\n"
                                        "    16.375\r\n"
                                        "    16.625\r\n"
                                        "    16.875\r\n"
                                        "    17.125\r\n"
                                        "    17.375\r\n"
                                        "    17.625\r\n"
                                        "    17.875\r\n"
                                        "    18.125\r\n"
                                        "    18.375\r\n"
                                        "    18.625\r\n"
                                        "    18.875\r\n"
                                        "    19.125\r\n"
                                        "    19.375\r\n"
                                        "    19.625\r\n"
                                        "    19.875\r\n"
                                        "    20.125\r\n"
                                        "    20.375\r\n"
                                        "TDEF    25 LINEAR 00:00Z01JAN2000   5mn\r\n"
                                        "VARS   10\r\n"
                                        "u   82 00   horizontal velocity\r\n"
                                        "up  82 00   pert horizontal velocity\r\n"
                                        "v   82 00   north-south velocity\r\n"
                                        "w   82 00   vertical velocity\r\n"
                                        "th  82 00   potential temperature\r\n"
                                        "thp  82 00   pert potential temperature\r\n"
                                        "pi  82 00   ndim pressure\r\n"
                                        "pip  82 00  pert ndim pressure\r\n"
                                        "ppmb  82 00  pert pressure in millibars\r\n"
                                        "sb_hsrc  82 00  seabreeze heat source\r\n"
                                        "ENDVARS\r\n";

// In the order of the VARS block above. The position counts: entry n is compared with field n + 1
// of the data file, so "thp" at index 5 is field 6. A variable added to or moved in the control
// file has to move here too.
const std::vector<std::string> kDefaultVars = {"u", "up", "v", "w", "th", "thp", "pi", "pip", "ppmb", "sb_hsrc"};
// The files hold two points fewer than the model grid in each direction: 101 - 2 = 99 across and
// 84 - 2 = 82 up.
constexpr int kTimes = 25, kVars = 10, kPoints = 99, kLevels = 82;

// The default run, made once for every test of the suite.
class DefaultRun : public ::testing::Test {
 protected:
  // Only makes the run and checks nothing. A bad status is left to SetUp, so that every test of
  // the suite reports it.
  static void SetUpTestSuite() { run_ = new test::RunResult(run_kosa(namelist({}))); }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to read the
  // files of a run that failed.
  void SetUp() override { ASSERT_EQ(run().status, 0) << run().err; }
  // Valid only between SetUpTestSuite and TearDownTestSuite; outside them the pointer is null.
  // Tests get a const reference because they all share the one result.
  static const test::RunResult& run() { return *run_; }
  // Read anew from the run's working directory at each call, so the tests must leave the files
  // there as the run wrote them.
  static std::string file(const char* name) { return test::read_file(run().workdir + "/" + name); }

 private:
  static test::RunResult* run_;
};
test::RunResult* DefaultRun::run_ = nullptr;

// The thmax of the last " time " diagnostic line.
float last_thmax(const std::string& console) {
  // The leading line end ties the match to the start of a line, and rfind takes the last such
  // line, which belongs to the final output time.
  const std::size_t line = console.rfind("\r\n  time ");
  // With no time line, npos is passed on instead of being used as a start position, so the one
  // check below covers both a missing line and a missing thmax.
  const std::size_t at = line == std::string::npos ? line : console.find(" thmax ", line);
  if (at == std::string::npos) {
    // ASSERT_* cannot be used in a function that returns a value. This records the failure and
    // goes on; the caller also requires a maximum above zero, so the 0 returned here cannot pass
    // its comparison.
    ADD_FAILURE() << "no time line:\n" << console;
    return 0.0f;
  }
  // " thmax " is 7 characters long, so the parse starts just behind it. strtof skips further
  // blanks and stops at the first character that is not part of the number.
  return std::strtof(console.c_str() + at + 7, nullptr);
}

TEST_F(DefaultRun, ControlFileIsTheExactText) { EXPECT_EQ(file("testcase.ctl"), kDefaultControlFile); }

TEST_F(DefaultRun, DataFileHoldsEveryTimeFieldAndLevelAsOneRecordOf99Values) {
  const std::string bytes = file("testcase.dat");
  // A record is 99 values of 4 bytes between two 4-byte length markers: 396 + 8 = 404 bytes. There
  // are 25 * 10 * 82 = 20500 records, hence 8282000 bytes in all.
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(kTimes) * kVars * kLevels * 404);
  // Starts false, so the check below passes only if the split itself reports sound framing.
  bool framed = false;
  const auto records = test::split_records(bytes, &framed);
  EXPECT_TRUE(framed);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kTimes) * kVars * kLevels);
  // ASSERT rather than EXPECT: the first record of a wrong length ends the test instead of giving
  // up to 20500 messages.
  for (const auto& r : records) ASSERT_EQ(r.size(), static_cast<std::size_t>(kPoints));
}

TEST_F(DefaultRun, GradsSeesTheGridTheTimesAndTheVariables) {
  // GrADS keeps a command's reply in "result", and it reaches the output only through "say". The
  // relative name works because GrADS is started in the run's directory.
  const std::string out =
      test::run_grads(run().workdir, "'open testcase.ctl'\nsay result\n'q file'\nsay result\n'quit'\n");
  EXPECT_NE(out.find("Xsize = 99  Ysize = 1  Zsize = 82  Tsize = 25"), std::string::npos) << out;
  EXPECT_NE(out.find("Number of Variables = 10"), std::string::npos) << out;
  // The blanks on both sides make the name match whole: "u" is not found in the line for "up", nor
  // "th" in the one for "thp".
  for (const std::string& v : kDefaultVars) EXPECT_NE(out.find("     " + v + "  82  0  "), std::string::npos) << v;
}

TEST_F(DefaultRun, GradsReadsTheLastTimeAsWrittenAndItsThmaxIsTheOneReported) {
  std::string script = "'open testcase.ctl'\n";
  // Times count from 1, so kTimes is the last one. The final argument labels the printed block,
  // and printed_values finds the field again by that label, which lets one GrADS session serve all
  // ten variables.
  for (const std::string& v : kDefaultVars) script += test::print_field(v, kTimes, kPoints, kLevels, v);
  script += "'quit'\n";
  const std::string out = test::run_grads(run().workdir, script);
  const auto records = test::split_records(file("testcase.dat"));
  for (int n = 0; n < kVars; ++n) {
    // Exact equality, with no tolerance: the printed text has to carry enough digits to give back
    // each single-precision value.
    EXPECT_EQ(test::printed_values(out, kDefaultVars[n]),
              test::field_from_records(records, kTimes, n + 1, kVars, kLevels))
        << kDefaultVars[n];
  }
  // The largest magnitude, not the largest value, since a cold perturbation counts as much as a
  // warm one.
  float thmax = 0.0f;
  for (float th : test::printed_values(out, "thp")) thmax = std::fmax(thmax, std::fabs(th));
  // Keeps the next comparison from passing on 0 == 0, as it would with no values printed or a
  // field of zeros.
  EXPECT_GT(thmax, 0.0f);
  EXPECT_EQ(thmax, last_thmax(run().out));
}

TEST_F(DefaultRun, GradsReadsNoWindPerturbationAtTheFirstTime) {
  const std::string out = test::run_grads(
      run().workdir, "'open testcase.ctl'\n" + test::print_field("up", 1, kPoints, kLevels, "up") + "'quit'\n");
  const auto up = test::printed_values(out, "up");
  // 99 * 82 = 8118 values. Without this check an empty reply would pass the loop below.
  ASSERT_EQ(up.size(), static_cast<std::size_t>(kPoints) * kLevels);
  for (float v : up) ASSERT_EQ(v, 0.0f);
}

// A small grid keeps the runs below short; what they show does not depend on it.
std::string small_run(const char* numerics = "") {
  // An empty text leaves the numerics group empty, so two runs made with different arguments
  // differ in that group alone.
  return namelist({{"grid_run", "nx=21, nz=12, timend=600"}, {"numerics", numerics}});
}

TEST(GradsFiles, ByteswapOnlyAddsTheDeclarationToTheControlFile) {
  const auto plain = run_kosa(small_run());
  const auto swapped = run_kosa(small_run("byteswap=1.0"));
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(swapped.status, 0) << swapped.err;
  // The setting leaves the data bytes as they are; it changes only what the control file tells
  // GrADS about them.
  EXPECT_EQ(test::read_file(swapped.workdir + "/testcase.dat"), test::read_file(plain.workdir + "/testcase.dat"));
  std::string ctl = test::read_file(plain.workdir + "/testcase.ctl");
  const std::string undef = "UNDEF -9.99E33\r\n";
  // Needed before the insert: npos + 16, the length of this line, wraps round to 15 and would put
  // the text in the middle of the first line.
  ASSERT_NE(ctl.find(undef), std::string::npos);
  // The expected text is built from the plain run's own file, so any other difference between the
  // two control files fails as well. The new line goes directly after UNDEF and before XDEF.
  ctl.insert(ctl.find(undef) + undef.size(), "OPTIONS byteswapped\r\n");
  EXPECT_EQ(test::read_file(swapped.workdir + "/testcase.ctl"), ctl);
}

TEST(GradsFiles, ARerunReplacesLongerOlderFilesCompletely) {
  const auto fresh = run_kosa(small_run());
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  const std::string dir = test::fresh_directory("rerun");
  // A longer run first (more points, levels and times), then the short one in the same place.
  const auto longer = run_kosa(namelist({{"grid_run", "nx=31, nz=20, timend=1200"}}), dir);
  ASSERT_EQ(longer.status, 0) << longer.err;
  // Makes sure the older file really is longer, or the test would show nothing. Here it has 5
  // times of 18 levels with 29 points, 900 records of 124 bytes, against 3 times of 10 levels with
  // 19 points, 300 records of 84 bytes.
  ASSERT_GT(test::read_file(dir + "/testcase.dat").size(), test::read_file(fresh.workdir + "/testcase.dat").size());
  const auto again = run_kosa(small_run(), dir);
  ASSERT_EQ(again.status, 0) << again.err;
  // Had the rerun only written over the start of the old file, the tail of the longer run would
  // remain and the contents would differ.
  EXPECT_EQ(test::read_file(dir + "/testcase.dat"), test::read_file(fresh.workdir + "/testcase.dat"));
  EXPECT_EQ(test::read_file(dir + "/testcase.ctl"), test::read_file(fresh.workdir + "/testcase.ctl"));
}

}  // namespace
}  // namespace kosa
