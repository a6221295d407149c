// The solver in whole runs: its start-up line at and around its grid limits,
// the stop at the first solve on a grid too small for it, and runs with the
// pressure decomposition (compressible and anelastic) that hold exactly the
// seventeen fields ipressure = 1 calls for, in the data and control files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::namelist;
using test::read_file;
using test::run_kosa;

constexpr int kNx = 41, kNz = 30, kPoints = kNx - 2, kLevels = kNz - 2, kTimes = 3;
const char* const kGrid = "nx=41, nz=30, timend=120., plot=60.";

const char* const kFields[] = {"u",    "up",   "w",     "th",    "thp",   "pi",    "pip",   "ppmb", "pbyc",
                               "pdyn", "ptot", "dudtd", "dudtb", "dudtt", "dwdtd", "dwdtb", "dwdtt"};
constexpr int kFieldCount = 17;

// One level record of the data file: its length frame on both sides, the values.
struct DataFile {
  std::vector<std::vector<float>> records;
  bool framed = true;

  explicit DataFile(const std::string& bytes) {
    std::size_t pos = 0;
    while (pos + 4 <= bytes.size()) {
      std::int32_t head = 0, tail = 0;
      std::memcpy(&head, bytes.data() + pos, 4);
      if (head < 0 || pos + 8 + static_cast<std::size_t>(head) > bytes.size()) {
        framed = false;
        return;
      }
      std::vector<float> values(head / 4);
      std::memcpy(values.data(), bytes.data() + pos + 4, head);
      std::memcpy(&tail, bytes.data() + pos + 4 + head, 4);
      framed = framed && tail == head;
      records.push_back(std::move(values));
      pos += 8 + head;
    }
    framed = framed && pos == bytes.size();
  }
  // Value at interior point (i, k) of field f (0-based in kFields) at output time t.
  float at(int t, int f, int i, int k) const {
    return records[(static_cast<std::size_t>(t) * kFieldCount + f) * kLevels + (k - 2)][i - 2];
  }
};

std::string expected_variable_lines() {
  const char* const lines[] = {"u   28 00   horizontal velocity",
                               "up  28 00   pert horizontal velocity",
                               "w   28 00   vertical velocity",
                               "th  28 00   potential temperature",
                               "thp  28 00   pert potential temperature",
                               "pi  28 00   ndim pressure",
                               "pip  28 00  pert ndim pressure",
                               "ppmb  28 00  pert pressure in millibars",
                               "pbyc  28 00  buoyancy pressure in millibars",
                               "pdyn  28 00  dynamic pressure in millibars",
                               "ptot  28 00  total pressure in millibars",
                               "dudtd  28 00  U acceleration - dynamic",
                               "dudtb  28 00  U acceleration - buoyancy",
                               "dudtt  28 00  U acceleration - total",
                               "dwdtd  28 00  W acceleration - dynamic",
                               "dwdtb  28 00  W acceleration - buoyancy",
                               "dwdtt  28 00  W acceleration - total"};
  std::string text = "VARS   17\r\n";
  for (const char* l : lines) text += std::string(l) + "\r\n";
  return text + "ENDVARS\r\n";
}

class PressureRun : public ::testing::TestWithParam<bool> {};

TEST_P(PressureRun, WritesTheDecompositionAsSeventeenFieldsAtEveryOutputTime) {
  const bool anelastic = GetParam();
  const std::string framework = anelastic ? "ipressure=1, ianelastic=1" : "ipressure=1";
  const auto r = run_kosa(namelist({{"grid_run", kGrid},
                                    {"framework", framework.c_str()},
                                    {"thermal", "ithermal=1"},
                                    {"rotunno_seabreeze", "iseabreeze=0"}}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // m = 39, n = 28: K = 5, 3 * 64 + 5 + 5 + max(56, 234) = 436.
  EXPECT_NE(r.out.find("\r\n blktri initial ier = 0 wa(1) is    0.436000E+03\r\n"), std::string::npos);
  EXPECT_NE(r.out.find("\r\n  using blktri to get initial pressure field\r\n"), std::string::npos);

  const std::string ctl = read_file(r.workdir + "/testcase.ctl");
  const std::size_t vars = ctl.find("VARS");
  ASSERT_NE(vars, std::string::npos) << ctl;
  EXPECT_EQ(ctl.substr(vars), expected_variable_lines());
  EXPECT_NE(ctl.find("\r\nTDEF     3 LINEAR 00:00Z01JAN2000   1mn\r\n"), std::string::npos) << ctl;

  const std::string bytes = read_file(r.workdir + "/testcase.dat");
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(kTimes) * kFieldCount * kLevels * (4 * kPoints + 8));
  const DataFile data(bytes);
  ASSERT_TRUE(data.framed);
  ASSERT_EQ(data.records.size(), static_cast<std::size_t>(kTimes) * kFieldCount * kLevels);
  for (const auto& record : data.records) ASSERT_EQ(record.size(), static_cast<std::size_t>(kPoints));

  // At the last time the bubble has set the air moving: every part of the
  // pressure is there, 0 at the first interior point, and the total is the sum
  // of its parts (all in mb, the same factor on each level).
  const int last = kTimes - 1, pbyc = 8, pdyn = 9, ptot = 10;
  float largest_pbyc = 0.0f, largest_pdyn = 0.0f;
  for (int k = 2; k <= kNz - 1; ++k)
    for (int i = 2; i <= kNx - 1; ++i) {
      largest_pbyc = std::max(largest_pbyc, std::fabs(data.at(last, pbyc, i, k)));
      largest_pdyn = std::max(largest_pdyn, std::fabs(data.at(last, pdyn, i, k)));
    }
  EXPECT_GT(largest_pbyc, 0.0f);
  EXPECT_GT(largest_pdyn, 0.0f);
  for (int f : {pbyc, pdyn, ptot}) EXPECT_EQ(data.at(last, f, 2, 2), 0.0f) << kFields[f];
  for (int k = 2; k <= kNz - 1; ++k)
    for (int i = 2; i <= kNx - 1; ++i)
      EXPECT_NEAR(data.at(last, ptot, i, k), data.at(last, pbyc, i, k) + data.at(last, pdyn, i, k),
                  1e-3f * largest_pbyc)
          << i << "," << k;
}

// The start-up line for grids at and around the solver's limits; a run that
// needs no solve goes on to its normal end whatever the code.
TEST(SolverStartUp, PrintsTheCodeAndTheWorkspaceLengthOfTheGrid) {
  struct {
    const char* grid;
    const char* line;
  } const cases[] = {
      {"timend=0.5", " blktri initial ier = 0 wa(1) is    0.188600E+04"},                  // 101 x 84
      {"nx=503, nz=122, timend=0.5", " blktri initial ier = 0 wa(1) is    0.429800E+04"},  // full capacity
      {"nx=6, nz=12, timend=0.5", " blktri initial ier = 1 wa(1) is    0.000000E+00"},
      {"nx=7, nz=12, timend=0.5", " blktri initial ier = 0 wa(1) is    0.103000E+03"},
      {"nx=12, nz=4, timend=0.5", " blktri initial ier = 2 wa(1) is    0.000000E+00"},
      {"nx=12, nz=5, timend=0.5", " blktri initial ier = 0 wa(1) is    0.670000E+02"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grid);
    const auto r = run_kosa(namelist({{"grid_run", c.grid}}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\r\n" + std::string(c.line) + "\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("  normal model stop"), std::string::npos);
  }
}

TEST(SolverStartUp, AnelasticRunOnAGridTooSmallForTheSolverStopsAtTheFirstSolve) {
  const auto r = run_kosa(namelist({{"grid_run", "nx=6, nz=12, timend=5, plot=5"},
                                    {"framework", "ianelastic=1"},
                                    {"thermal", "ithermal=1"},
                                    {"rotunno_seabreeze", "iseabreeze=0"}}));
  EXPECT_NE(r.out.find("\r\n blktri initial ier = 1 wa(1) is    0.000000E+00\r\n  pbyc ier  1\r\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "STOP blktri\n");
  EXPECT_EQ(r.out.find("using blktri"), std::string::npos) << "the initial pressure is never reached";
}

INSTANTIATE_TEST_SUITE_P(CompressibleAndAnelastic, PressureRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Anelastic" : "Compressible";
                         });

}  // namespace
}  // namespace kosa
