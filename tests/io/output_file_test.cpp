// The output files: records and text, what reaches the disk when, and the
// places they refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "io/case_lock.h"
#include "io/output_file.h"
#include "io/stop.h"
#include "support/run_files.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

namespace fs = std::filesystem;

// Goes through TextFile itself rather than a plain stream, so the tests use it both to lay down an
// old file and as the very replacement whose effect on links and permissions they check.
void write_text(const std::string& path, const std::string& text) {
  io::TextFile f;
  f.open(path);
  f.replace(text);
  f.close();
}

// A record is its payload length as a 4-byte integer, the payload, and the same length again.
// Three reals give 4 + 12 + 4 = 20 bytes and the empty record adds 4 + 0 + 4 = 8, hence 28 in all.
TEST(RecordFile, ThreeRealsAreTwentyBytesFramedByTheirLength) {
  std::string dir = test::fresh_directory("records");
  io::RecordFile f;
  f.open(dir + "/r.dat");
  const float v[3] = {1.0f, 2.0f, 3.0f};
  f.write_record(v, 3);
  // An empty record is still a record: it takes a null pointer and writes both of its length
  // words.
  f.write_record(nullptr, 0);
  f.close();
  std::string bytes = test::read_file(dir + "/r.dat");
  ASSERT_EQ(bytes.size(), 28u);
  // The count of 4 is needed because the literal holds zero bytes; without it the string would end
  // after the first one. The frame holds 12, the payload's bytes alone, low byte first.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x0c\0\0\0", 4));
  EXPECT_EQ(bytes.substr(16, 4), std::string("\x0c\0\0\0", 4));
  float back[3];
  std::memcpy(back, bytes.data() + 4, 12);
  EXPECT_EQ(back[2], 3.0f);
  EXPECT_EQ(bytes.substr(20), std::string(8, '\0'));
}

// Records around and beyond the size of the write buffer (1 MiB) reach the
// file whole and in order, each framed by its length.
TEST(RecordFile, RecordsOfAnySizeReachTheFileInOrder) {
  std::string dir = test::fresh_directory("records");
  // 1 MiB is 262144 reals. With its 8 frame bytes a record of 262142 reals fills the buffer
  // exactly (1048568 + 8 = 1048576), 262143 runs 4 bytes over, and 262144 fills it with payload
  // alone. The small and empty records between the large ones would show up out of place if a
  // large write overtook buffered bytes.
  const int sizes[] = {3, 262142, 262143, 300000, 0, 5, 262144, 1};
  io::RecordFile f;
  f.open(dir + "/r.dat");
  for (int n = 0; n < static_cast<int>(std::size(sizes)); ++n) {
    // Record n holds only the value n + 1, so a record that lands in another's place is recognised
    // by its contents, even where two lengths are close.
    std::vector<float> values(static_cast<std::size_t>(sizes[n]), static_cast<float>(n + 1));
    f.write_record(values.data(), sizes[n]);
  }
  f.close();
  const std::string bytes = test::read_file(dir + "/r.dat");
  std::size_t at = 0;
  for (int n = 0; n < static_cast<int>(std::size(sizes)); ++n) {
    SCOPED_TRACE(n);
    // Fatal on purpose: the copies below read at offsets computed from the expected sizes and
    // would run past the end of a short file.
    ASSERT_LE(at + 8 + 4 * static_cast<std::size_t>(sizes[n]), bytes.size());
    std::int32_t head = 0, tail = 0;
    std::memcpy(&head, bytes.data() + at, 4);
    std::memcpy(&tail, bytes.data() + at + 4 + 4 * sizes[n], 4);
    EXPECT_EQ(head, 4 * sizes[n]);
    EXPECT_EQ(tail, 4 * sizes[n]);
    // Sampling every 4099th value keeps the loop short, 74 samples for 300000 reals, and the odd
    // step keeps the samples from lining up with power-of-two block sizes.
    for (int i = 0; i < sizes[n]; i += 4099) {
      float v = 0.0f;
      std::memcpy(&v, bytes.data() + at + 4 + 4 * i, 4);
      ASSERT_EQ(v, static_cast<float>(n + 1)) << "value " << i;
    }
    at += 8 + 4 * static_cast<std::size_t>(sizes[n]);
  }
  EXPECT_EQ(at, bytes.size());
}

TEST(RecordFile, AnOlderFileStaysUntilTheFirstCommitAndIsThenReplacedWhole) {
  std::string dir = test::fresh_directory("records");
  {
    io::RecordFile f;
    f.open(dir + "/r.dat");
    // The old file is 4008 bytes and its successor 12, so new data written over the start of the
    // old file instead of replacing it would leave a tail and fail the size check.
    std::vector<float> many(1000, 5.0f);
    f.write_record(many.data(), 1000);
    f.close();
  }
  const std::string old = test::read_file(dir + "/r.dat");
  io::RecordFile f;
  f.open(dir + "/r.dat");
  const float one = 1.0f;
  f.write_record(&one, 1);
  // Flushing pushes the record out to disk, but before the first commit that is a separate file,
  // not the target's name.
  f.flush();
  EXPECT_EQ(test::read_file(dir + "/r.dat"), old) << "replaced before the first commit";
  f.commit();
  EXPECT_EQ(test::read_file(dir + "/r.dat").size(), 12u);
  f.close();
  EXPECT_EQ(test::listing(dir), std::vector<std::string>{"r.dat"});
}

TEST(RecordFile, CutBackReturnsToTheLastCommit) {
  std::string dir = test::fresh_directory("records");
  io::RecordFile f;
  f.open(dir + "/r.dat");
  const float v[2] = {1.0f, 2.0f};
  f.write_record(v, 2);
  f.commit();
  f.write_record(v, 1);
  f.flush();
  // After the first commit the file already has its name, so flushed but uncommitted records are
  // visible there: 16 bytes committed plus 12 not yet.
  EXPECT_EQ(test::read_file(dir + "/r.dat").size(), 16u + 12u);
  f.cut_back();
  EXPECT_EQ(test::read_file(dir + "/r.dat").size(), 16u);
  f.write_record(v, 2);  // and goes on from there
  // Closing keeps the record written since the cut without a separate commit: 16 + 16 = 32 bytes.
  f.close();
  EXPECT_EQ(test::read_file(dir + "/r.dat").size(), 32u);
}

TEST(RecordFile, CutBackBeforeAnyCommitLeavesTheDirectoryAsItWas) {
  std::string dir = test::fresh_directory("records");
  write_text(dir + "/r.dat", "old");
  io::RecordFile f;
  f.open(dir + "/r.dat");
  const float one = 1.0f;
  f.write_record(&one, 1);
  f.flush();
  EXPECT_EQ(test::listing(dir).size(), 2u) << "the new file beside the old one";
  f.cut_back();
  // With everything cut back, closing has nothing to put in place and must not touch the old file.
  f.close();
  EXPECT_EQ(test::listing(dir), std::vector<std::string>{"r.dat"});
  EXPECT_EQ(test::read_file(dir + "/r.dat"), "old");
}

TEST(RecordFile, OpenedAndClosedWithoutRecordsMakesNoFile) {
  std::string dir = test::fresh_directory("records");
  io::RecordFile f;
  f.open(dir + "/r.dat");
  f.close();
  EXPECT_TRUE(test::listing(dir).empty());
}

TEST(TextFile, StagedTextReplacesTheOldOneOnlyWhenCommitted) {
  std::string dir = test::fresh_directory("text");
  write_text(dir + "/c.ctl", "old line\r\n");
  io::TextFile f;
  f.open(dir + "/c.ctl");
  f.stage("new\r\n");
  EXPECT_EQ(test::read_file(dir + "/c.ctl"), "old line\r\n");
  f.commit();
  EXPECT_EQ(test::read_file(dir + "/c.ctl"), "new\r\n");
  f.stage("newer\r\n");
  // Discarding drops only the text staged since the last commit; closing afterwards must not bring
  // it back.
  f.discard();
  f.close();
  EXPECT_EQ(test::read_file(dir + "/c.ctl"), "new\r\n");
  EXPECT_EQ(test::listing(dir), std::vector<std::string>{"c.ctl"});
}

TEST(TextFile, OpeningWithoutWritingLeavesAnOldFileUntouched) {
  std::string dir = test::fresh_directory("text");
  write_text(dir + "/c.ctl", "old line\r\n");
  io::TextFile f;
  f.open(dir + "/c.ctl");
  f.close();
  EXPECT_EQ(test::read_file(dir + "/c.ctl"), "old line\r\n");
}

TEST(TextFile, ALinkIsFollowedAndStaysALink) {
  std::string dir = test::fresh_directory("text");
  const std::string scratch = test::fresh_directory("scratch");
  // The link's text must be absolute, since a relative one would be resolved from the link's own
  // directory. It dangles at first, so the first write creates the file through the link and the
  // second replaces an existing one.
  ASSERT_EQ(::symlink(fs::absolute(scratch + "/real.ctl").c_str(), (dir + "/c.ctl").c_str()), 0);
  write_text(dir + "/c.ctl", "first\r\n");
  write_text(dir + "/c.ctl", "second\r\n");
  EXPECT_TRUE(fs::is_symlink(dir + "/c.ctl"));
  EXPECT_EQ(test::read_file(scratch + "/real.ctl"), "second\r\n");
  EXPECT_EQ(test::listing(scratch), std::vector<std::string>{"real.ctl"});
}

TEST(TextFile, AReplacedFileKeepsItsPermissions) {
  std::string dir = test::fresh_directory("text");
  write_text(dir + "/c.ctl", "old\r\n");
  ASSERT_EQ(::chmod((dir + "/c.ctl").c_str(), 0640), 0);
  write_text(dir + "/c.ctl", "new\r\n");
  struct stat st;
  ASSERT_EQ(::stat((dir + "/c.ctl").c_str(), &st), 0);
  // The mask strips the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// replace_file does what rename does, whatever stands at the name: the new
// file takes it, nothing is left beside it, and other names of the old file
// keep the old text; a directory in the way is an error and stays.
TEST(ReplaceFile, TheNewFileTakesTheNameAsRenameWouldGive) {
  const struct {
    const char* what;
    int error;              // replace_file's result
    const char* at_target;  // the text at the name afterwards; nullptr: a directory still
    std::vector<std::string> left;
  } cases[] = {
      {"nothing", 0, "new", {"target"}},
      {"a regular file", 0, "new", {"target"}},
      {"a link to a file", 0, "new", {"other", "target"}},
      {"a second name of a file", 0, "new", {"other", "target"}},
      {"a directory", EISDIR, nullptr, {"new.tmp", "target"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = test::fresh_directory("replace");
    const std::string target = dir + "/target", other = dir + "/other", from = dir + "/new.tmp";
    const std::string what = c.what;
    if (what == "a regular file") write_text(target, "old");
    if (what == "a link to a file" || what == "a second name of a file") write_text(other, "old");
    if (what == "a link to a file") ASSERT_EQ(::symlink("other", target.c_str()), 0);
    if (what == "a second name of a file") ASSERT_EQ(::link(other.c_str(), target.c_str()), 0);
    if (what == "a directory") ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    write_text(from, "new");

    EXPECT_EQ(io::replace_file(from, target), c.error);
    if (c.at_target != nullptr) {
      // Unlike TextFile, which follows a link, replace_file puts the new file in place of the link
      // itself.
      EXPECT_FALSE(fs::is_symlink(target));
      EXPECT_EQ(test::read_file(target), c.at_target);
    } else {
      EXPECT_TRUE(fs::is_directory(target));
      // On failure the source stays under its own name, so removing it is left to the caller.
      EXPECT_EQ(test::read_file(from), "new");
    }
    if (fs::exists(other)) EXPECT_EQ(test::read_file(other), "old");
    EXPECT_EQ(test::listing(dir), c.left);
  }
}

// What stands at the name is refused at once, without blocking on a FIFO.
TEST(OutputFiles, PlacesThatAreNoRegularFileAreRefusedWhenOpened) {
  std::string dir = test::fresh_directory("refused");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((dir + "/directory").c_str(), 0755), 0);
  // Reached through a link, so the check must look at what the link leads to, while the message
  // names the path as given.
  ASSERT_EQ(::symlink("/dev/full", (dir + "/device").c_str()), 0);
  const struct {
    const char* name;
    const char* message;
  } cases[] = {{"fifo", ": it is a FIFO, not a regular file"},
               {"directory", ": it is a directory, not a regular file"},
               {"device", ": it is a character device, not a regular file"}};
  for (const auto& c : cases) {
    const std::string path = dir + "/" + c.name;
    for (int kind = 0; kind < 2; ++kind) {
      try {
        io::TextFile t;
        io::RecordFile r;
        if (kind == 0) t.open(path);
        if (kind == 1) r.open(path);
        ADD_FAILURE() << path << " accepted";
      } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + path + c.message);
      }
    }
  }
}

TEST(CaseLock, ASecondHolderIsRefusedWithTheFileAndTheHolder) {
  std::string dir = test::fresh_directory("lock");
  const std::string name = dir + "/c.lock";
  io::CaseLock first;
  first.acquire(name, "c.ctl and c.dat");
  EXPECT_EQ(test::read_file(name), std::to_string(::getpid()) + "\n");
  // Both holders live in one process, so the lock must conflict between objects; classic fcntl
  // record locks would let the second in.
  io::CaseLock second;
  try {
    second.acquire(name, "c.ctl and c.dat");
    ADD_FAILURE() << "a second holder was let in";
  } catch (const FatalError& e) {
    EXPECT_EQ(std::string(e.what()), "another run is writing c.ctl and c.dat here: " + name + " is held by process " +
                                         std::to_string(::getpid()));
  }
  // A refused acquire leaves the object unheld and reusable, as the later acquire on the same
  // object relies on.
  EXPECT_FALSE(second.held());
  first.release();
  EXPECT_FALSE(fs::exists(name));
  second.acquire(name, "c.ctl and c.dat");
  EXPECT_TRUE(second.held());
}

TEST(CaseLock, ALockFileLeftByAKilledRunIsTakenOver) {
  std::string dir = test::fresh_directory("lock");
  const std::string name = dir + "/c.lock";
  // The file exists and names a process, but no CaseLock holds it: existence alone must not count
  // as a held lock.
  write_text(name, "999999\n");
  io::CaseLock lock;
  lock.acquire(name, "c.ctl and c.dat");
  EXPECT_EQ(test::read_file(name), std::to_string(::getpid()) + "\n");
}

}  // namespace
}  // namespace kosa
