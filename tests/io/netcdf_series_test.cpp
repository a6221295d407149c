// The NetCDF series of output times: on disk after every committed time,
// named at the first, and strict about the fields it was given.
#include "io/netcdf_series.h"

#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "io/stop.h"
#include "support/netcdf_reader.h"
#include "support/run_files.h"
#include "support/run_kosa.h"
#include "support/sync_log.h"

namespace kosa::io {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Two fields of 2 levels x 3 columns over an unlimited time.
void define_two_fields(NetcdfSeries& series) {
  NetcdfFile& f = series.file();
  const int t = f.define_dimension("time", 0), z = f.define_dimension("z", 2), x = f.define_dimension("x", 3);
  const int time = f.define_variable("time", NC_DOUBLE, {t});
  const int a = f.define_variable("a", NC_FLOAT, {t, z, x}), b = f.define_variable("b", NC_FLOAT, {t, z, x});
  f.set_chunks_and_deflate(a, {1, 2, 3}, 1);
  f.set_chunks_and_deflate(b, {1, 2, 3}, 0);
  f.end_definitions();
  series.begin({a, b}, time, 3, 2);
}

void write_time(NetcdfSeries& series, float base, double time) {
  for (int field = 0; field < 2; ++field) {
    for (int level = 0; level < 2; ++level) {
      const float row[3] = {base + field, base + level, base - 1.0f};
      series.put_level(level, row);
    }
    series.end_field();
  }
  series.end_time(time);
}

// What a reader would find if the run ended here without closing the file.
test::NetcdfReader copy_of(const std::string& name, const std::string& copy) {
  std::filesystem::copy_file(name, copy, std::filesystem::copy_options::overwrite_existing);
  return test::NetcdfReader(copy);
}

TEST(NetcdfSeries, EveryCommittedTimeIsOnDiskWhileTheFileIsOpen) {
  const std::string dir = std::filesystem::absolute(test::fresh_directory("series")).string();
  const std::string name = dir + "/run.nc";
  NetcdfSeries series;
  series.create(name);
  define_two_fields(series);
  EXPECT_FALSE(exists(name));  // no output time yet: no file of that name
  write_time(series, 1.0f, 0.0);
  EXPECT_FALSE(exists(name));  // prepared, not committed
  series.commit();
  EXPECT_EQ(test::listing(dir), std::vector<std::string>{"run.nc"});  // in place, nothing staged beside it
  EXPECT_EQ(series.times_written(), 1u);
  write_time(series, 5.0f, 30.0);
  {
    test::NetcdfReader copy = copy_of(name, dir + "/copy.nc");
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(copy.dimension("time"), 1u);  // the prepared time is not in the file
  }
  series.commit();  // on the writer thread now
  series.commit();  // nothing more prepared: nothing written
  series.finish();
  test::NetcdfReader copy = copy_of(name, dir + "/copy.nc");
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ(copy.dimension("time"), 2u);
  EXPECT_EQ(copy.doubles("time"), (std::vector<double>{0.0, 30.0}));
  EXPECT_EQ(copy.field("a", 0), (std::vector<float>{1, 1, 0, 1, 2, 0}));
  EXPECT_EQ(copy.field("a", 1), (std::vector<float>{5, 5, 4, 5, 6, 4}));
  EXPECT_EQ(copy.field("b", 0), (std::vector<float>{2, 1, 0, 2, 2, 0}));
  EXPECT_EQ(copy.field("b", 1), (std::vector<float>{6, 5, 4, 6, 6, 4}));
  series.close();
}

// Put in place as every output file is: its first output time synced under
// the staged name before the rename, its directory synced when it closes.
TEST(NetcdfSeries, SyncsTheFirstOutputTimeBeforeItsRenameAndTheDirectoryAtTheEnd) {
  const std::string dir = std::filesystem::canonical(test::fresh_directory("series")).string();
  const std::string name = dir + "/run.nc", staged = name + "." + std::to_string(::getpid()) + ".tmp";
  NetcdfSeries series;
  series.create(name);
  define_two_fields(series);
  write_time(series, 1.0f, 0.0);
  test::clear_synced_paths();
  series.commit();
  std::vector<std::string> synced = test::synced_paths();
  EXPECT_NE(std::find(synced.begin(), synced.end(), staged), synced.end()) << "the first output time was not synced";
  test::clear_synced_paths();
  series.close();
  synced = test::synced_paths();
  EXPECT_NE(std::find(synced.begin(), synced.end(), dir), synced.end()) << "the directory was not synced";
}

TEST(NetcdfSeries, FileWithoutAnOutputTimeIsRemoved) {
  const std::string dir = test::fresh_directory("series");
  NetcdfSeries series;
  series.create(dir + "/none.nc");
  define_two_fields(series);
  EXPECT_EQ(test::listing(dir).size(), 1u);  // the staged file
  series.close();
  EXPECT_EQ(test::listing(dir), std::vector<std::string>{});
}

// Staged beside the file a link leads to, as every output file is: the link
// stays and the file at its end takes the output.
TEST(NetcdfSeries, WritesThroughALinkAndKeepsIt) {
  const std::string dir = std::filesystem::absolute(test::fresh_directory("series")).string();
  std::filesystem::create_directory(dir + "/scratch");
  std::filesystem::create_symlink("scratch/real.nc", dir + "/run.nc");
  NetcdfSeries series;
  series.create(dir + "/run.nc");
  define_two_fields(series);
  write_time(series, 1.0f, 0.0);
  series.commit();
  test::clear_synced_paths();
  series.close();
  const std::vector<std::string> synced = test::synced_paths();
  EXPECT_NE(std::find(synced.begin(), synced.end(), std::filesystem::canonical(dir + "/scratch").string()),
            synced.end())
      << "the directory the file was renamed in was not synced";
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/run.nc"));
  EXPECT_EQ(test::listing(dir + "/scratch"), std::vector<std::string>{"real.nc"});
  test::NetcdfReader nc(dir + "/run.nc");
  ASSERT_TRUE(nc.ok());
  EXPECT_EQ(nc.doubles("time"), std::vector<double>{0.0});
}

TEST(NetcdfSeries, RefusesFieldsItWasNotGiven) {
  const std::string dir = test::fresh_directory("series");
  NetcdfSeries series;
  series.create(dir + "/run.nc");
  define_two_fields(series);
  const float row[3] = {0, 0, 0};
  series.put_level(0, row);
  series.end_field();
  // One field of two: the time is not complete.
  EXPECT_THROW(series.end_time(0.0), FatalError);
  series.put_level(0, row);
  series.end_field();
  EXPECT_THROW(series.put_level(0, row), FatalError);  // a third field
  EXPECT_THROW(series.end_field(), FatalError);
}

// A write that fails on the writer thread is reported to the run: by the
// commit that waits for it (the first commit waits for its own write), by
// finish() and again by close(), which leaves no file behind.
TEST(NetcdfSeries, WritersFailureIsThrownToTheRun) {
  const std::string dir = test::fresh_directory("series");
  NetcdfSeries series;
  series.create(dir + "/run.nc");
  NetcdfFile& f = series.file();
  const int t = f.define_dimension("time", 0), z = f.define_dimension("z", 2), x = f.define_dimension("x", 3);
  const int time = f.define_variable("time", NC_DOUBLE, {t});
  const int a = f.define_variable("a", NC_FLOAT, {t, z, x});
  f.end_definitions();
  series.begin({a, a + 100}, time, 3, 2);  // the second field has no variable
  write_time(series, 1.0f, 0.0);
  try {
    series.commit();
    FAIL() << "a failed write went unreported";
  } catch (const FatalError& e) {
    // Named as the file it was to become, not as the staged one.
    EXPECT_EQ(std::string(e.what()).rfind("cannot write " + dir + "/run.nc: ", 0), 0u) << e.what();
  }
  EXPECT_THROW(series.finish(), FatalError);
  EXPECT_THROW(series.close(), FatalError);
  EXPECT_EQ(test::listing(dir), std::vector<std::string>{});
}

TEST(NetcdfFile, FailuresNameTheFile) {
  NetcdfFile f;
  try {
    f.create("/nonexistent-directory/run.nc");
    FAIL() << "created a file in a missing directory";
  } catch (const FatalError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("cannot create /nonexistent-directory/run.nc: ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace kosa::io
