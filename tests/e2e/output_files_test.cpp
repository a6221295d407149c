// What a run does to the directory it writes in: nothing until its first
// output time, one run per case name at a time, no output into anything but a
// regular file, and links followed to where they lead.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "e2e/background_run.h"
#include "support/child_process.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

namespace fs = std::filesystem;
using test::namelist;

const char* const kSmallGrid = "nx=21, nz=12, dt=1, timend=20, plot=10";

// Every entry of a directory with its kind, its modification time and, for
// a regular file, its bytes (a FIFO is never opened: that would block).
struct Entry {
  fs::file_type type;
  fs::file_time_type modified;
  std::string bytes;
  bool operator==(const Entry&) const = default;
};
std::map<std::string, Entry> snapshot(const std::string& dir) {
  std::map<std::string, Entry> entries;
  for (const auto& e : fs::directory_iterator(dir)) {
    const auto status = fs::symlink_status(e.path());
    Entry& entry = entries[e.path().filename().string()];
    entry.type = status.type();
    if (status.type() == fs::file_type::symlink) continue;
    entry.modified = fs::last_write_time(e.path());
    if (status.type() == fs::file_type::regular) entry.bytes = test::read_file(e.path().string());
  }
  return entries;
}

// A complete earlier run of the default case name, left in `dir`.
void earlier_run(const std::string& dir) {
  auto r = test::run_kosa(namelist({{"grid_run", kSmallGrid}}), dir);
  ASSERT_EQ(r.status, 0) << r.err;
}

struct EarlyStop {
  const char* name;
  std::string input;
  int status;
  const char* err;
};

void PrintTo(const EarlyStop& c, std::ostream* os) { *os << c.name; }

class StopBeforeTheFirstOutput : public ::testing::TestWithParam<EarlyStop> {};

TEST_P(StopBeforeTheFirstOutput, LeavesTheDirectoryAsItWas) {
  const EarlyStop& c = GetParam();
  for (const bool with_earlier_run : {false, true}) {
    SCOPED_TRACE(with_earlier_run ? "beside an earlier run" : "in an empty directory");
    const std::string dir = test::fresh_directory("early_stop");
    if (with_earlier_run) earlier_run(dir);
    const auto before = snapshot(dir);
    const auto r = test::run_kosa(c.input, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(snapshot(dir) == before) << "the directory changed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopBeforeTheFirstOutput,
    ::testing::Values(
        EarlyStop{"AnelasticLinearised", namelist({{"grid_run", kSmallGrid}, {"framework", "ianelastic=1"}}), 1,
                  "STOP  anelastic - nonlinear\n"},
        EarlyStop{"SeaBreezeWithoutPeriod", namelist({{"grid_run", kSmallGrid}, {"rotunno_seabreeze", "sb_period=0."}}),
                  1, "STOP  sb_period cannot be 0\n"},
        EarlyStop{"CoolingZoneWithoutRate",
                  namelist({{"grid_run", kSmallGrid}, {"cooling_zone", "icoolzone=1, cz_coolrate=0."}}), 1,
                  "STOP  cooling rate is zero with icoolzone=1.  cannot continue.\n"},
        EarlyStop{"ConfigurationRefused", namelist({{"grid_run", kSmallGrid}, {"environ", "psurf=0."}}), 1,
                  "STOP psurf must be positive (the surface pressure in mb)\n"},
        EarlyStop{"NamelistSyntaxError", namelist({{"grid_run", "nx=21, nz=12, dx2=5."}}), 2,
                  "kosa: fatal: error reading namelist group grid_run from standard input\nIn line 2 of namelist "
                  "grid_run:\nNamelist variable 'dx2' not found\nnx=21, nz=12, dx2\n                ^\n"}),
    [](const ::testing::TestParamInfo<EarlyStop>& info) { return std::string(info.param.name); });

// A second run of the same case in the same directory stops at once and
// touches nothing; another case name beside it runs.
TEST(OneWriterPerCaseName, ASecondRunOfTheSameCaseIsRefusedWhileTheFirstRuns) {
  const std::string dir = test::fresh_directory("two_writers");
  test::BackgroundRun first(namelist({{"grid_run", "nx=21, nz=12, dt=1, timend=100000, plot=10"}}), dir);
  ASSERT_TRUE(first.wait_for_output("  done writing grads write number  2\r\n"));
  first.pause();  // holds still while the second one tries
  const auto before = snapshot(dir);

  const auto second = test::run_kosa(namelist({{"grid_run", kSmallGrid}}), dir);
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.err,
            "kosa: fatal: another run is writing testcase.ctl and testcase.dat here: testcase.lock is "
            "held by process " +
                std::to_string(first.pid()) + "\n");
  EXPECT_EQ(second.out.find("sounding"), std::string::npos) << "got past its configuration";
  EXPECT_TRUE(snapshot(dir) == before) << "the second run touched the directory";

  const auto other = test::run_kosa(namelist({{"experiment", "casename='other'"}, {"grid_run", kSmallGrid}}), dir);
  EXPECT_EQ(other.status, 0) << other.err;

  first.send(SIGCONT);
  first.send(SIGTERM);
  const auto r = first.finish();
  EXPECT_EQ(r.status, 128 + SIGTERM) << test::describe(r);
  EXPECT_FALSE(fs::exists(dir + "/testcase.lock")) << "the lock file outlived its run";
  // And now the case runs again.
  EXPECT_EQ(test::run_kosa(namelist({{"grid_run", kSmallGrid}}), dir).status, 0);
}

// A case named x.restart would write x.restart.nc with --netcdf: the
// restart file of case x, which another run may hold under its own lock.
TEST(OneWriterPerCaseName, ACaseNamedLikeARestartFileIsRefusedWithNetcdf) {
  const std::string dir = test::fresh_directory("restart_name");
  const auto before = snapshot(dir);
  const auto r =
      test::run_kosa(namelist({{"experiment", "casename='x.restart'"}, {"grid_run", kSmallGrid}}), dir, {"--netcdf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "STOP casename must not end in '.restart' with --netcdf: x.restart.nc is the restart file of case x\n");
  EXPECT_TRUE(snapshot(dir) == before);
}

struct Refused {
  const char* name;
  const char* path;  // what stands at one of the output names
  void (*make)(const std::string& path);
  const char* err;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class RefusedOutputPlace : public ::testing::TestWithParam<Refused> {};

// Refused before anything is written, without blocking on a FIFO (the child
// runs under an alarm); what stood there stays.
TEST_P(RefusedOutputPlace, EndsWithStatusTwoAtOnceAndLeavesItAlone) {
  const Refused& c = GetParam();
  const std::string dir = test::fresh_directory("refused_place");
  c.make(dir + "/" + c.path);
  const auto before = snapshot(dir);
  test::ChildOptions o;
  o.wall_seconds = 20;
  const auto r = test::run_child(namelist({{"grid_run", kSmallGrid}}), dir, o);
  ASSERT_TRUE(r.exited) << test::describe(r);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, c.err);
  EXPECT_TRUE(snapshot(dir) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOutputPlace,
    ::testing::Values(
        Refused{"FifoAsControlFile", "testcase.ctl", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); },
                "kosa: fatal: cannot write testcase.ctl: it is a FIFO, not a regular file\n"},
        Refused{"FifoAsDataFile", "testcase.dat", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); },
                "kosa: fatal: cannot write testcase.dat: it is a FIFO, not a regular file\n"},
        Refused{"DirectoryAsDataFile", "testcase.dat", [](const std::string& p) { ::mkdir(p.c_str(), 0755); },
                "kosa: fatal: cannot write testcase.dat: it is a directory, not a regular file\n"},
        Refused{"LinkToAFifo", "testcase.ctl",
                [](const std::string& p) {
                  ::mkfifo((p + ".fifo").c_str(), 0644);
                  ::symlink("testcase.ctl.fifo", p.c_str());
                },
                "kosa: fatal: cannot write testcase.ctl: it is a FIFO, not a regular file\n"},
        Refused{"DirectoryAsMetadataFile", "testcase.json", [](const std::string& p) { ::mkdir(p.c_str(), 0755); },
                "kosa: fatal: cannot write testcase.json: it is a directory, not a regular file\n"},
        Refused{"LinkThatLoops", "testcase.dat", [](const std::string& p) { ::symlink("testcase.dat", p.c_str()); },
                "kosa: fatal: cannot follow the link testcase.dat: Too many levels of symbolic links\n"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// Output linked to a scratch disk lands there, and the links stay links.
TEST(LinkedOutput, IsWrittenWhereTheLinksLeadAndTheLinksStay) {
  const std::string dir = test::fresh_directory("linked");
  const std::string scratch = test::fresh_directory("scratch");
  const std::string scratch_from_dir = "../" + fs::path(scratch).filename().string();
  ASSERT_EQ(::symlink((scratch_from_dir + "/run.ctl").c_str(), (dir + "/testcase.ctl").c_str()), 0);
  ASSERT_EQ(::symlink((fs::absolute(scratch) / "run.dat").c_str(), (dir + "/testcase.dat").c_str()), 0);
  const std::string input = namelist({{"grid_run", kSmallGrid}});
  for (int run = 0; run < 2; ++run) {  // made, then replaced
    const auto r = test::run_kosa(input, dir);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_TRUE(fs::is_symlink(dir + "/testcase.ctl"));
  EXPECT_TRUE(fs::is_symlink(dir + "/testcase.dat"));
  const auto plain = test::run_kosa(input);
  EXPECT_EQ(test::read_file(scratch + "/run.ctl"), test::read_file(plain.workdir + "/testcase.ctl"));
  EXPECT_TRUE(test::read_file(scratch + "/run.dat") == test::read_file(plain.workdir + "/testcase.dat"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(scratch)) ++entries;
  EXPECT_EQ(entries, 2u) << "nothing else in the scratch directory";
}

// Two directories whose pairs are links to one pair on a scratch disk: the
// run in the second finds the pair taken, by the lock of the case it leads
// to, and stops at once; the pair stays the first run's.
TEST(LinkedOutput, TwoRunsWhoseLinksLeadToOnePairCannotBothWriteIt) {
  const std::string scratch = fs::absolute(test::fresh_directory("scratch_shared")).string();
  std::string dirs[2];
  for (std::string& dir : dirs) {
    dir = test::fresh_directory("linked_shared");
    ASSERT_EQ(::symlink((scratch + "/run.ctl").c_str(), (dir + "/testcase.ctl").c_str()), 0);
    ASSERT_EQ(::symlink((scratch + "/run.dat").c_str(), (dir + "/testcase.dat").c_str()), 0);
  }
  test::BackgroundRun first(namelist({{"grid_run", "nx=21, nz=12, dt=1, timend=100000, plot=10"}}), dirs[0]);
  ASSERT_TRUE(first.wait_for_output("  done writing grads write number  2\r\n"));
  first.pause();
  const auto before = snapshot(scratch);
  const auto second = test::run_kosa(namelist({{"grid_run", kSmallGrid}}), dirs[1]);
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.err, "kosa: fatal: another run is writing " + scratch + "/run.ctl: " + scratch +
                            "/run.lock is held by process " + std::to_string(first.pid()) + "\n");
  EXPECT_TRUE(snapshot(scratch) == before) << "the second run touched the scratch pair";
  first.send(SIGCONT);
  first.send(SIGTERM);
  EXPECT_EQ(first.finish().status, 128 + SIGTERM);
  EXPECT_FALSE(fs::exists(scratch + "/run.lock")) << "the lock file outlived its run";
}

// A rerun under the same name with fewer variables and times replaces both
// files completely.
TEST(Rerun, ReplacesALongerEarlierRunCompletely) {
  const std::string dir = test::fresh_directory("rerun");
  auto longer = test::run_kosa(namelist({{"grid_run", "nx=21, nz=12, dt=1, timend=40, plot=10"}}), dir);
  ASSERT_EQ(longer.status, 0) << longer.err;
  const std::string input =
      namelist({{"grid_run", kSmallGrid}, {"thermal", "ithermal=1"}, {"rotunno_seabreeze", "iseabreeze=0"}});
  ASSERT_EQ(test::run_kosa(input, dir).status, 0);
  const auto plain = test::run_kosa(input);
  EXPECT_EQ(test::read_file(dir + "/testcase.ctl"), test::read_file(plain.workdir + "/testcase.ctl"));
  EXPECT_TRUE(test::read_file(dir + "/testcase.dat") == test::read_file(plain.workdir + "/testcase.dat"));
}

// What a run killed outright left half-made beside each of the files of its
// case (<file>.<process id>[.<n>].tmp) goes with the next run of the case;
// other names stay.
TEST(Rerun, RemovesWhatAKilledRunLeftStagedBesideItsFiles) {
  const std::string dir = test::fresh_directory("rerun_killed");
  const std::vector<std::string> left = {"testcase.ctl.4242.tmp", "testcase.dat.4242.tmp", "testcase.json.4242.1.tmp",
                                         "testcase.nc.4242.tmp", "testcase.restart.nc.4242.tmp"};
  const std::vector<std::string> others = {"testcase.nc.tmp", "other.ctl.4242.tmp", "testcase.nc.4242.tmp.1"};
  for (const std::vector<std::string>& names : {left, others})
    for (const std::string& name : names) std::ofstream(dir + "/" + name) << "half";
  const auto r = test::run_kosa(namelist({{"grid_run", kSmallGrid}}), dir, {"--netcdf", "--write-restart"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& name : left) EXPECT_FALSE(fs::exists(dir + "/" + name)) << name;
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;
}

}  // namespace
}  // namespace kosa
