// Standard input that cannot be read ends the run with status 2 and the
// system's reason, not with the block for a namelist that ended early.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/run_kosa.h"

namespace kosa {
namespace {

// Each case runs the program in a child process whose descriptor 0 is a directory, closed or open
// only for writing. run_with_input forks, arranges the descriptors, waits and returns the exit
// status with both output texts. The test compares these with status 2, the exact reason and an
// empty console.
enum class Input { Directory, Closed, WriteOnly };

struct Unreadable {
  const char* name;
  Input input;
  const char* err;
};

void PrintTo(const Unreadable& c, std::ostream* os) { *os << c.name; }

struct Ended {
  int status = -1;
  std::string out, err;
};

// kosa in `dir` with the standard input `input` makes; its output in files beside dir.
Ended run_with_input(Input input, const std::string& dir) {
  // Kept outside dir, so the test can require dir itself to stay empty.
  const std::string out_path = dir + ".out", err_path = dir + ".err";
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Opened before the chdir, so a relative path names the same file here as in the parent.
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(125);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(0);
    // open returns the lowest free descriptor, 0 just after the close, so the directory becomes
    // standard input; for Closed nothing is opened. A failed set-up exits with 125, which cannot
    // pass for the expected 2.
    if (input == Input::Directory && ::open(".", O_RDONLY | O_DIRECTORY) != 0) ::_exit(125);
    if (input == Input::WriteOnly && ::open("/dev/null", O_WRONLY) != 0) ::_exit(125);
    ::alarm(60);
    ::execl(KOSA_BINARY, KOSA_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  Ended e;
  // A child ended by a signal, such as SIGALRM after 60 s, has no exit status and gives -1.
  e.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  e.out = test::read_file(out_path);
  e.err = test::read_file(err_path);
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return e;
}

class UnreadableStandardInput : public ::testing::TestWithParam<Unreadable> {};

TEST_P(UnreadableStandardInput, EndsWithStatusTwoAndTheReason) {
  const Unreadable& c = GetParam();
  const std::string dir = test::fresh_directory("stdin");
  const Ended e = run_with_input(c.input, dir);
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.err, c.err);
  EXPECT_EQ(e.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// Reading a write-only descriptor fails with EBADF just as a closed one does, so those two cases
// share a text.
INSTANTIATE_TEST_SUITE_P(Cases, UnreadableStandardInput,
                         ::testing::Values(Unreadable{"Directory", Input::Directory,
                                                      "kosa: fatal: cannot read standard input: Is a directory\n"},
                                           Unreadable{"Closed", Input::Closed,
                                                      "kosa: fatal: cannot read standard input: Bad file descriptor\n"},
                                           Unreadable{
                                               "OpenForWritingOnly", Input::WriteOnly,
                                               "kosa: fatal: cannot read standard input: Bad file descriptor\n"}),
                         [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kosa
