#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "io/output_file.h"
#include "io/stop.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

TEST(RecordFile, ThreeRealsAreTwentyBytesFramedByTheirLength) {
  std::string dir = test::fresh_directory("records");
  io::RecordFile f;
  f.open(dir + "/r.dat");
  const float v[3] = {1.0f, 2.0f, 3.0f};
  f.write_record(v, 3);
  f.write_record(nullptr, 0);
  f.close();
  std::string bytes = test::read_file(dir + "/r.dat");
  ASSERT_EQ(bytes.size(), 28u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x0c\0\0\0", 4));
  EXPECT_EQ(bytes.substr(16, 4), std::string("\x0c\0\0\0", 4));
  float back[3];
  std::memcpy(back, bytes.data() + 4, 12);
  EXPECT_EQ(back[2], 3.0f);
  EXPECT_EQ(bytes.substr(20), std::string(8, '\0'));
}

TEST(RecordFile, FirstRecordCutsAnOlderLongerFile) {
  std::string dir = test::fresh_directory("records");
  {
    io::RecordFile f;
    f.open(dir + "/r.dat");
    std::vector<float> many(1000, 5.0f);
    f.write_record(many.data(), 1000);
    f.close();
  }
  io::RecordFile f;
  f.open(dir + "/r.dat");
  const float one = 1.0f;
  f.write_record(&one, 1);
  f.close();
  EXPECT_EQ(test::read_file(dir + "/r.dat").size(), 12u);
}

TEST(TextFile, OpeningWithoutWritingLeavesAnOldFileUntouched) {
  std::string dir = test::fresh_directory("text");
  {
    io::TextFile f;
    f.open(dir + "/c.ctl");
    f.record("old line");
    f.close();
  }
  {
    io::TextFile f;
    f.open(dir + "/c.ctl");
    f.close();
  }
  EXPECT_EQ(test::read_file(dir + "/c.ctl"), "old line\r\n");
}

TEST(RecordFile, AFullDeviceIsAFatalErrorNamingTheFile) {
  io::RecordFile f;
  f.open("/dev/full");
  const float one = 1.0f;
  try {
    f.write_record(&one, 1);
    f.close();
    FAIL() << "no failure reported";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kosa
