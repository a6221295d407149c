// The ready cases: each runs to the normal end and shows its own lines.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/parameter_table.h"
#include "support/console_lines.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::lines_containing;
using test::read_file;
using test::run_kosa;
using test::source_path;

const std::string kBanner =
    "  =========================================== \r\n"
    "   normal model stop\r\n"
    "  =========================================== \r\n";

std::vector<std::string> case_files() {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(source_path("cases").c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".nml") == 0) names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Group headers as the reader meets them: "&name" at the start of a line.
std::vector<std::string> headers(const std::string& text) {
  std::vector<std::string> found;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line[0] == '&') found.push_back(line.substr(1, line.find_first_of(" \r", 1) - 1));
    pos = end + 1;
  }
  return found;
}

TEST(ReadyCases, EveryFileHoldsEveryGroupInOrder) {
  const std::vector<std::string> files = case_files();
  ASSERT_GE(files.size(), 8u);
  // The groups a namelist may leave out come last, so any of them may follow.
  std::vector<std::string> expected;
  for (const ParameterGroup& group : parameter_groups()) {
    if (!group.may_be_absent) expected.emplace_back(group.name);
  }
  for (const std::string& f : files) {
    std::vector<std::string> found = headers(read_file(source_path("cases/" + f)));
    std::erase_if(found, [](const std::string& name) {
      for (const ParameterGroup& group : parameter_groups()) {
        if (group.name == name) return group.may_be_absent;
      }
      return false;
    });
    EXPECT_EQ(found, expected) << f;
  }
}

struct ReadyCase {
  const char* file;
  const char* casename;
  std::vector<const char*> lines;  // lines the run must print, each at least once
};

void PrintTo(const ReadyCase& c, std::ostream* os) { *os << c.file; }

class ReadyCaseRun : public ::testing::TestWithParam<ReadyCase> {};

TEST_P(ReadyCaseRun, RunsToTheNormalStopAndShowsItsCase) {
  const ReadyCase& c = GetParam();
  const auto r = run_kosa(read_file(source_path(std::string("cases/") + c.file)));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_GE(r.out.size(), kBanner.size());
  EXPECT_EQ(r.out.substr(r.out.size() - kBanner.size()), kBanner);
  for (const char* line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line;
  // A run that blew up prints NaN or infinities in its diagnostics.
  EXPECT_EQ(r.out.find("NaN"), std::string::npos);
  EXPECT_EQ(r.out.find("Inf"), std::string::npos);
  const std::string dat = read_file(r.workdir + "/" + c.casename + ".dat");
  EXPECT_GT(dat.size(), 0u);
  EXPECT_NE(read_file(r.workdir + "/" + c.casename + ".ctl").find(std::string(c.casename) + ".dat"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadyCaseRun,
    ::testing::Values(
        ReadyCase{"warm_thermal.nml", "warm_thermal", {"  Initial thermal is activated \r\n", "   DELT =  3. "}},
        ReadyCase{"cold_thermal.nml", "cold_thermal", {"  Initial thermal is activated \r\n", "   DELT =  -3. "}},
        ReadyCase{"surface_flux.nml", "surface_flux", {"  Surface heat flux activated \r\n", "\r\n  i  51  addflx "}},
        ReadyCase{"momentum_source.nml",
                  "momentum_source",
                  {"  Momentum streamfunction source activated \r\n", "\r\n  argu1_left=  -3.1415927\r\n"}},
        ReadyCase{"heat_source.nml", "heat_source", {"  Heat source activated \r\n", "\r\n  called heatsrc\r\n"}},
        ReadyCase{
            "cooling_zone.nml",
            "cooling_zone",
            {"  Storm-adaptive cooling zone activated \r\n", "\r\n  cooling zone width is  46  grid points \r\n"}},
        ReadyCase{"seabreeze_days.nml",
                  "seabreeze_days",
                  {"  Rotunno seabreeze heat source activated \r\n", "   SB_LATITUDE =  60.  latitude (degrees)\r\n"}},
        ReadyCase{"cold_block.nml",
                  "cold_block",
                  {"  Impulsive cold block implemented \r\n", "\r\n  cooling zone width is  20  grid points \r\n"}},
        ReadyCase{"cold_block_monotone.nml",
                  "cold_block_monotone",
                  {"  Impulsive cold block implemented \r\n", "\r\n  ADVECT_THETA = monotone ",
                   "\r\n  ADVECT_MOMENTUM = upwind5 "}},
        ReadyCase{"density_current_monotone.nml",
                  "density_current_monotone",
                  {"  Initial thermal is activated \r\n", "\r\n  ADVECT_THETA = monotone "}},
        ReadyCase{"momentum_source_damped.nml",
                  "momentum_source_damped",
                  {"  Momentum streamfunction source activated \r\n", "\r\n  DAMP_DEPTH =  5500. "}},
        ReadyCase{"gravity_wave_periodic.nml",
                  "gravity_wave_periodic",
                  {"\r\n  LATERAL = periodic ", "\r\n   XCNT =  100000. ", "\r\n   ISHAPE =  2 "}}),
    [](const auto& info) { return std::string(info.param.casename); });

TEST(CoolingZoneCase, ZoneFindsTheGustFrontAndFollowsIt) {
  const auto r = run_kosa(read_file(source_path("cases/cooling_zone.nml")));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto fronts = lines_containing(r.out, " GF at i= ");
  const auto moves = lines_containing(r.out, " new cooling zone right edge at grid point ");
  ASSERT_GE(fronts.size(), 10u);
  ASSERT_GE(moves.size(), 10u);
  // The first front is found once the zone has cooled for a third of its rate,
  // at the zone's starting right edge; the zone starts at columns 15..60.
  EXPECT_EQ(fronts.front().substr(0, 14), "  time  201.  ");
  EXPECT_NE(fronts.front().find(" icoolr is  60  icooll is  15"), std::string::npos) << fronts.front();
  // Every move is one column, and in the end the zone has followed the front
  // to the right, its edge five columns behind the last front reported.
  int previous = 60;
  for (const std::string& m : moves) {
    const int edge = std::stoi(m.substr(m.find("point ") + 6));
    EXPECT_EQ(std::abs(edge - previous), 1) << m;
    previous = edge;
  }
  const std::string& last_front = fronts.back();
  const int igf = std::stoi(last_front.substr(last_front.find("i= ") + 3));
  EXPECT_GT(igf, 80);
  EXPECT_EQ(previous, igf - 5);
}

}  // namespace
}  // namespace kosa
