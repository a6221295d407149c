// A run that meets a full disk: it ends with status 2 and the reason, and
// every file it leaves is consistent with the GrADS pair, or as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/child_process.h"
#include "support/netcdf_reader.h"
#include "support/run_files.h"
#include "support/run_kosa.h"
#include "support/small_disk.h"

namespace kosa {
namespace {

using test::member;

// A small grid: one output time is 8.4 kB of data, the restart file 15 kB.
std::string run_of(const char* grid) { return test::namelist({{"grid_run", grid}}); }
const char* const kLongRun = "nx=21, nz=12, dt=1, timend=400, plot=2";
const char* const kOlderRun = "nx=21, nz=12, dt=1, timend=4, plot=2";

struct FullDisk {
  const char* name;
  bool older_run;            // an older run of the case fills part of the disk first
  long free_kib;             // what the disk has left when the run starts
  bool fails_at_first_time;  // nothing of the run can be put in place
};

void PrintTo(const FullDisk& c, std::ostream* os) { *os << c.name; }

class FullDiskRun : public ::testing::TestWithParam<FullDisk> {};

TEST_P(FullDiskRun, EndsWithStatusTwoAndLeavesEveryFileConsistent) {
  const FullDisk& c = GetParam();
  const std::string dir = test::fresh_directory("full_disk");
  if (const std::string why = test::mount_small_disk(dir, 1024); !why.empty()) GTEST_SKIP() << why;
  test::ChildOptions o;
  o.args = {"--write-restart"};
  if (c.older_run) {
    const auto older = test::run_child(run_of(kOlderRun), dir, o);
    ASSERT_EQ(older.status, 0) << test::describe(older);
  }
  test::fill_disk(dir, "filler", c.free_kib);
  auto before = test::files_in(dir);

  const auto r = test::run_child(run_of(kLongRun), dir, o);
  ASSERT_TRUE(r.exited) << test::describe(r);
  EXPECT_EQ(r.status, 2) << test::describe(r);
  EXPECT_EQ(r.err.rfind("kosa: fatal: cannot ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(": No space left on device\n"), std::string::npos) << r.err;

  auto after = test::files_in(dir);
  EXPECT_EQ(test::staged_files_in(dir), std::vector<std::string>{}) << "left behind";
  if (c.fails_at_first_time) {
    EXPECT_EQ(after, before) << "a run that put nothing in place changed the directory";
    return;
  }
  // The pair: the data file holds exactly the output times the control file declares.
  const std::string& ctl = after["testcase.ctl"];
  const int times = test::declared_times(ctl);
  ASSERT_GT(times, 1) << ctl;
  EXPECT_EQ(static_cast<long>(after["testcase.dat"].size()), times * test::bytes_per_time(ctl));
  // The metadata: how it ended, why, and the same output times.
  const std::string& json = after["testcase.json"];
  EXPECT_EQ(member(json, "status"), "\"stopped\"") << json;
  const std::string why = r.err.substr(13, r.err.size() - 14);
  EXPECT_EQ(member(json, "stop_text"), "\"" + why + "\"");
  EXPECT_EQ(test::list_length(member(json, "output_times")), times);
  // The restart file: the state of the last output time the pair holds.
  const std::string last = test::member(json, "output_times");
  const std::string last_time = last.substr(last.rfind(' ') + 1, last.size() - last.rfind(' ') - 2);
  test::NetcdfReader restart(dir + "/testcase.restart.nc");
  ASSERT_TRUE(restart.ok());
  EXPECT_EQ(restart.number("", "time"), std::stod(last_time));
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDiskRun,
                         ::testing::Values(FullDisk{"NoRoomAtTheStartOverAnOlderRun", true, 8, true},
                                           FullDisk{"NoRoomAtTheStartInAnEmptyDirectory", false, 4, true},
                                           FullDisk{"FullInMidRun", false, 160, false},
                                           FullDisk{"FullInMidRunOverAnOlderRun", true, 200, false}),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace kosa
