// The metadata file over a run's output times: rewritten at every one of the
// first sixteen, then once a sixteenth more are written, so that its cost per
// output time does not grow with the run; the end of the run lists them all.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <string>

#include "output/run_metadata.h"
#include "support/run_files.h"
#include "support/run_kosa.h"
#include "support/small_disk.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

TEST(RunMetadataFile, IsRewrittenOnceASixteenthMoreTimesAreWrittenAndWhollyAtTheEnd) {
  const std::string dir = test::fresh_directory("metadata");
  test::StateFixture f;
  f.s.grads.ctlfile = dir + "/c.ctl";
  const std::string path = dir + "/c.json";
  int rewrites = 0;
  std::string last;
  for (int n = 1; n <= 400; ++n) {
    f.s.grids.time = static_cast<float>(n);
    record_output_time(f.s, 1, 400, "1.1.0");
    const std::string json = test::read_file(path);
    const int listed = test::list_length(test::member(json, "output_times"));
    if (json != last) ++rewrites;
    last = json;
    // Every one of the first sixteen, then never more than a sixteenth behind.
    if (n <= 16) ASSERT_EQ(listed, n);
    ASSERT_GE(listed * 17, n * 16) << "at output time " << n;
    ASSERT_EQ(test::member(json, "status"), "\"running\"");
  }
  EXPECT_LT(rewrites, 16 + 16 * 4) << "rewritten too often";
  finish_run_metadata(f.s, RunStatus::completed, {});
  const std::string json = test::read_file(path);
  EXPECT_EQ(test::list_length(test::member(json, "output_times")), 400);
  EXPECT_EQ(test::member(json, "status"), "\"completed\"");
}

// The last word has its room kept from the first output time on: a disk
// filled up to the last byte by anything else still takes it.
TEST(RunMetadataFile, SaysHowTheRunEndedOnADiskThatIsFull) {
  const std::string dir = test::fresh_directory("metadata_full");
  if (const std::string why = test::mount_small_disk(dir, 256); !why.empty()) GTEST_SKIP() << why;
  test::StateFixture f;
  f.s.grads.ctlfile = dir + "/c.ctl";
  for (int n = 0; n < 3; ++n) {
    f.s.grids.time = static_cast<float>(n);
    record_output_time(f.s, 1, 100, "1.1.0");
  }
  test::fill_disk(dir, "filler", 0);
  struct statvfs vfs;
  ASSERT_EQ(::statvfs(dir.c_str(), &vfs), 0);
  ASSERT_EQ(vfs.f_bavail, 0u) << "the disk is not full";
  const std::string why = "cannot write c.dat: No space left on device " + std::string(200, '.');
  finish_run_metadata(f.s, RunStatus::stopped, why);
  const std::string json = test::read_file(dir + "/c.json");
  EXPECT_EQ(test::member(json, "status"), "\"stopped\"");
  EXPECT_EQ(test::member(json, "stop_text"), "\"" + why + "\"");
  EXPECT_EQ(test::list_length(test::member(json, "output_times")), 3);
  EXPECT_EQ(test::staged_files_in(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace kosa
