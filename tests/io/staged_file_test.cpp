// The one writer of whole files: a new name beside the target that never
// follows a link or opens a special file, the target replaced in one step,
// nothing left behind on failure, and what a killed run left removed.
#include "io/staged_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/stop.h"
#include "support/run_files.h"
#include "support/run_kosa.h"
#include "support/small_disk.h"
#include "support/sync_log.h"

namespace kosa {
namespace {

namespace fs = std::filesystem;

// Whatever holds the names a new file would take (a link to another file, a
// FIFO, a file of another run) is passed over and left as it was.
TEST(StagedFile, NeverFollowsALinkOrOpensAFifoAtItsName) {
  const std::string dir = test::fresh_directory("staged");
  const std::string target = dir + "/c.json", stem = target + "." + std::to_string(::getpid());
  { std::ofstream(dir + "/victim") << "victim"; }
  ASSERT_EQ(::symlink("victim", (stem + ".tmp").c_str()), 0);
  ASSERT_EQ(::mkfifo((stem + ".1.tmp").c_str(), 0644), 0);
  { std::ofstream(stem + ".2.tmp") << "another"; }
  io::write_file_whole(target, "c.json", "new");
  EXPECT_EQ(test::read_file(target), "new");
  EXPECT_EQ(test::read_file(dir + "/victim"), "victim");
  EXPECT_TRUE(fs::is_symlink(stem + ".tmp"));
  EXPECT_TRUE(fs::is_fifo(stem + ".1.tmp"));
  EXPECT_EQ(test::read_file(stem + ".2.tmp"), "another");
  EXPECT_EQ(test::listing(dir).size(), 5u) << "the new file's own name is left";
}

// Staged, the target still holds the old text; committed, the new one; a
// staged file discarded, or one whose rename fails, leaves nothing beside.
TEST(StagedFile, ReplacesTheTargetOnlyWhenCommittedAndLeavesNothingBehind) {
  const std::string dir = test::fresh_directory("staged");
  const std::string target = dir + "/c.ctl";
  { std::ofstream(target) << "old"; }
  {
    io::StagedFile f;
    f.create(target, "c.ctl");
    f.write("new");
    f.finish();
    EXPECT_EQ(test::read_file(target), "old");
    f.commit();
  }
  EXPECT_EQ(test::read_file(target), "new");
  EXPECT_EQ(test::listing(dir), std::vector<std::string>{"c.ctl"});
  {
    io::StagedFile f;
    f.create(target, "c.ctl");
    f.write("never");
  }  // dropped without a commit
  EXPECT_EQ(test::listing(dir), std::vector<std::string>{"c.ctl"});
  const std::string blocked = dir + "/d.ctl";
  ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
  { std::ofstream(blocked + "/inside") << "x"; }
  EXPECT_THROW(io::write_file_whole(blocked, "d.ctl", "text"), FatalError);
  EXPECT_EQ(test::listing(dir), (std::vector<std::string>{"c.ctl", "d.ctl"}));
}

// A write that does not fit on the disk removes the staged file at once, so
// that the disk that is full gets its room back while the run still stands.
// A file is synced under its staged name, before it takes the target's,
// unless it is told not to be; the directory is synced on its own call.
TEST(StagedFile, SyncsTheStagedFileBeforeItsRenameWhenToldAndTheDirectoryOnItsCall) {
  const std::string dir = fs::canonical(test::fresh_directory("staged")).string();
  const std::string target = dir + "/c.ctl", staged = target + "." + std::to_string(::getpid()) + ".tmp";
  for (const bool synced : {true, false}) {
    test::clear_synced_paths();
    io::write_file_whole(target, "c.ctl", "text", synced);
    const std::vector<std::string> paths = test::synced_paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), staged), synced ? 1 : 0) << "synced = " << synced;
  }
  test::clear_synced_paths();
  EXPECT_EQ(io::sync_directory_of(target), 0);
  EXPECT_EQ(test::synced_paths(), std::vector<std::string>{dir});
}

TEST(StagedFile, AWriteThatDoesNotFitRemovesTheStagedFileAtOnce) {
  const std::string dir = test::fresh_directory("staged_full");
  if (const std::string why = test::mount_small_disk(dir, 64); !why.empty()) GTEST_SKIP() << why;
  test::fill_disk(dir, "filler", 8);
  io::StagedFile f;
  f.create(dir + "/c.ctl", "c.ctl");
  EXPECT_THROW(f.write(std::string(64 * 1024, 'x')), FatalError);
  EXPECT_FALSE(f.staged());
  EXPECT_EQ(test::listing(dir), std::vector<std::string>{"filler"});
}

// Only <target>.<process id>[.<n>].tmp goes: other names beside it stay.
TEST(StagedFile, RemovesWhatAKilledRunLeftBesideTheTarget) {
  const std::string dir = test::fresh_directory("staged");
  for (const char* name : {"c.ctl", "c.ctl.123.tmp", "c.ctl.123.4.tmp", "c.ctl.tmp", "c.ctl.x1.tmp", "c.ctl.12.tmp.1",
                           "d.ctl.123.tmp", "c.dat.123.tmp"}) {
    std::ofstream(dir + "/" + name) << name;
  }
  io::remove_stale_staged_files(dir + "/c.ctl");
  EXPECT_EQ(test::listing(dir), (std::vector<std::string>{"c.ctl", "c.ctl.12.tmp.1", "c.ctl.tmp", "c.ctl.x1.tmp",
                                                          "c.dat.123.tmp", "d.ctl.123.tmp"}));
}

}  // namespace
}  // namespace kosa
