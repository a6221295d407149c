// The first output time of a run over an older pair: the older control file
// is gone before the new data file takes the name, so that whatever stops
// the run between the two renames (a kill, a failed rename), no control file
// describes a data file it does not belong to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/output_file.h"
#include "io/stop.h"
#include "output/grads.h"
#include "support/run_files.h"
#include "support/run_kosa.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

TEST(CommitOutputTime, TheOlderControlFileGoesBeforeTheNewDataFileTakesItsName) {
  const std::string dir = test::fresh_directory("commit");
  const std::string ctl = dir + "/c.ctl", dat = dir + "/c.dat";
  std::ofstream(ctl) << "an older control file\r\n";
  std::ofstream(dat) << "older data";
  test::StateFixture f;
  f.grid(5, 4);
  f.s.grads.datfile = "c.dat" + std::string(75, ' ');
  f.s.grads.nwrite = 1;
  f.s.units.ctl->open(ctl);
  f.s.units.dat->open(dat);
  const float values[3] = {1.0f, 2.0f, 3.0f};
  f.s.units.dat->write_record(values, 3);
  // The new data file cannot take the name: a directory holding a file is there now.
  ASSERT_TRUE(std::filesystem::remove(dat));
  ASSERT_EQ(::mkdir(dat.c_str(), 0755), 0);
  std::ofstream(dat + "/inside") << "x";
  EXPECT_THROW(commit_output_time(f.s, 1), FatalError);
  abandon_output(f.s);
  EXPECT_FALSE(std::filesystem::exists(ctl)) << "the older control file would describe a data file not its own";
  EXPECT_EQ(test::staged_files_in(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace kosa
