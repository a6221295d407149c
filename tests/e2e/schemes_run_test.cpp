// The numerical options on real runs of the program: the monotone advection
// of the ready cases never goes below the initial minimum of theta' (the
// centred one does), and the options' refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "output/data_records.h"
#include "support/run_kosa.h"

namespace kosa::test {
namespace {

// The extremes of thp at every output time of a finished run, read with the
// layout its control file declares (one record per level of each field).
struct Extremes {
  std::vector<float> lowest, highest;
};

Extremes thp_extremes(const std::string& workdir, const std::string& casename) {
  const std::string ctl = read_file(workdir + "/" + casename + ".ctl");
  std::istringstream lines(ctl);
  std::string line;
  std::vector<std::string> names;
  std::vector<int> levels;
  bool in_vars = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "VARS") {
      in_vars = true;
      continue;
    }
    if (first == "ENDVARS") break;
    if (in_vars) {
      int count = 0;
      words >> count;
      names.push_back(first);
      levels.push_back(count);
    }
  }
  const auto at = std::find(names.begin(), names.end(), "thp");
  if (at == names.end()) return {};
  const int field = static_cast<int>(at - names.begin());
  int per_time = 0, before = 0;
  for (int n = 0; n < static_cast<int>(levels.size()); ++n) {
    per_time += levels[n];
    if (n < field) before += levels[n];
  }
  const auto records = split_records(read_file(workdir + "/" + casename + ".dat"));
  Extremes e;
  for (std::size_t first = 0; first + per_time <= records.size(); first += per_time) {
    float lo = 1e30f, hi = -1e30f;
    for (int k = 0; k < levels[field]; ++k)
      for (float x : records[first + before + k]) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    e.lowest.push_back(lo);
    e.highest.push_back(hi);
  }
  return e;
}

struct MonotoneCase {
  const char* file;
  const char* casename;
  bool monotone;
  bool neutral;  // no base-state gradient: theta' may not rise above its initial maximum either
};

void PrintTo(const MonotoneCase& c, std::ostream* os) { *os << c.file; }

class MonotoneRun : public ::testing::TestWithParam<MonotoneCase> {};

TEST_P(MonotoneRun, ThetaNeverGoesBelowItsInitialMinimum) {
  const MonotoneCase c = GetParam();
  const auto r = run_kosa(read_file(source_path(c.file)));
  ASSERT_EQ(r.status, 0) << r.err;
  const Extremes e = thp_extremes(r.workdir, c.casename);
  ASSERT_GE(e.lowest.size(), 2u);
  // A few roundings of the limited fluxes.
  const float rounding = 4e-6f * std::fabs(e.lowest[0]);
  float lowest = e.lowest[0], highest = e.highest[0];
  for (std::size_t t = 1; t < e.lowest.size(); ++t) {
    lowest = std::min(lowest, e.lowest[t]);
    highest = std::max(highest, e.highest[t]);
  }
  if (c.monotone) {
    EXPECT_GE(lowest, e.lowest[0] - rounding) << "from " << e.lowest[0];
    if (c.neutral) EXPECT_LE(highest, e.highest[0] + rounding) << "from " << e.highest[0];
  } else {
    EXPECT_LT(lowest, e.lowest[0] - 1.0f) << "the centred advection's overshoot, which the monotone one removes";
  }
}

INSTANTIATE_TEST_SUITE_P(
    ReadyCases, MonotoneRun,
    ::testing::Values(MonotoneCase{"cases/cold_block_monotone.nml", "cold_block_monotone", true, false},
                      MonotoneCase{"cases/density_current_monotone.nml", "density_current_monotone", true, true},
                      MonotoneCase{"cases/cold_block.nml", "cold_block", false, false},
                      MonotoneCase{"validation/straka/straka_200m_csnd340.nml", "straka_200m_csnd340", false, true}),
    [](const auto& info) { return std::string(info.param.casename); });

// A choice that is none of its values, and options that do not go together,
// stop the run before anything is written.
struct Refusal {
  const char* name;
  const char* group;
  const char* text;
  const char* stop;
};

class SchemeRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(SchemeRefusal, StopsBeforeAnyFileIsWritten) {
  const Refusal c = GetParam();
  const std::string thermal = "ithermal = 1";
  const auto r =
      run_kosa(namelist({{c.group, c.text}, {"thermal", thermal.c_str()}, {"rotunno_seabreeze", "iseabreeze = 0"}}));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, std::string("STOP ") + c.stop + "\n");
  EXPECT_EQ(read_file(r.workdir + "/testcase.dat"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Options, SchemeRefusal,
    ::testing::Values(
        Refusal{"UnknownScheme", "numerics", "advect_theta = 'upwind3'",
                "advect_theta must be one of 'centred', 'upwind5' or 'monotone', not 'upwind3'"},
        Refusal{"FullThetaAnelastic", "framework", "pgf_theta = 'full', ianelastic = 1",
                "pgf_theta = 'full' is for the compressible model: the anelastic pressure equation keeps the base "
                "state"},
        Refusal{"NegativeLayer", "numerics", "damp_depth = -100.",
                "damp_depth and damp_width must not be negative (0: no layer)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kosa::test
