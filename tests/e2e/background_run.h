// Runs the kosa binary in the background, so that a test can act on it while
// it runs: wait for a line of its output, send it a signal, start a second
// run beside it.  The child runs under an alarm, like every child of the
// end-to-end tests, so that a run that never ends fails the test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "support/child_process.h"
#include "support/run_kosa.h"

namespace kosa::test {

class BackgroundRun {
 public:
  // Starts kosa in `workdir` with `input` on standard input; its standard
  // output and error go to files beside workdir.  With `file_size_limit` >= 0
  // no file may grow beyond that many bytes (RLIMIT_FSIZE).  With
  // `output_to_unread_pipe`, standard output is a pipe that the test never
  // reads: once it is full, the run blocks in its next console write.
  BackgroundRun(const std::string& input, const std::string& workdir, long file_size_limit = -1,
                bool output_to_unread_pipe = false)
      : in_(workdir + ".bg.in"), out_(workdir + ".bg.out"), err_(workdir + ".bg.err") {
    {
      std::ofstream f(in_, std::ios::binary);
      f << input;
    }
    int unread[2] = {-1, -1};
    if (output_to_unread_pipe && ::pipe2(unread, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int in = ::open(in_.c_str(), O_RDONLY);
      const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0 || ::chdir(workdir.c_str()) != 0) ::_exit(125);
      ::dup2(in, 0);
      ::dup2(output_to_unread_pipe ? unread[1] : out, 1);
      ::dup2(err, 2);
      // The test process may ignore or catch signals; the run starts as a shell would start it.
      for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) ::signal(sig, SIG_DFL);
      if (file_size_limit >= 0) {
        rlimit fs{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
        ::setrlimit(RLIMIT_FSIZE, &fs);
      }
      ::alarm(240);
      ::execl(KOSA_BINARY, KOSA_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (output_to_unread_pipe) {
      ::close(unread[1]);
      unread_ = unread[0];
    }
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;
  ~BackgroundRun() {
    if (unread_ >= 0) ::close(unread_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(in_.c_str());
    ::unlink(out_.c_str());
    ::unlink(err_.c_str());
  }

  // Waits until standard output holds `text`; false when the run ended first
  // or `seconds` passed.
  bool wait_for_output(const std::string& text, double seconds = 120.0) {
    const timespec pause{0, 2'000'000};  // 2 ms
    for (double waited = 0.0; waited < seconds; waited += 0.002) {
      if (read_file(out_).find(text) != std::string::npos) return true;
      int ws = 0;
      if (::waitpid(pid_, &ws, WNOHANG) == pid_) {
        status_ = ws;
        pid_ = -1;
        return read_file(out_).find(text) != std::string::npos;
      }
      ::nanosleep(&pause, nullptr);
    }
    return false;
  }

  // Waits until the run sleeps in a write to the pipe of its standard
  // output, which nobody reads; false when the run ended first.
  bool wait_until_blocked_on_output() {
    const timespec pause{0, 2'000'000};  // 2 ms
    const std::string proc = "/proc/" + std::to_string(pid_);
    for (;;) {
      int ws = 0;
      if (::waitpid(pid_, &ws, WNOHANG) == pid_) {
        status_ = ws;
        pid_ = -1;
        return false;
      }
      const std::string stat = read_file(proc + "/stat"), wchan = read_file(proc + "/wchan");
      const std::size_t state = stat.rfind(')');
      const bool sleeping = state != std::string::npos && stat.compare(state, 3, ") S") == 0;
      // The kernel names the place (pipe_write, anon_pipe_write), unless it hides it ("0").
      if (sleeping && (wchan.find("pipe_write") != std::string::npos || wchan == "0")) return true;
      ::nanosleep(&pause, nullptr);
    }
  }

  pid_t pid() const { return pid_; }

  void send(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  // Stops the run and returns once it has stopped: kill() only posts SIGSTOP,
  // and the run may go on writing for a moment after it.
  void pause() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGSTOP);
    int ws = 0;
    while (::waitpid(pid_, &ws, WUNTRACED) < 0) {
      if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    if (!WIFSTOPPED(ws)) {
      status_ = ws;
      pid_ = -1;
    }
  }

  // Waits for the run to end.
  ChildResult finish() {
    if (pid_ > 0) {
      while (::waitpid(pid_, &status_, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
      }
      pid_ = -1;
    }
    ChildResult r;
    r.exited = WIFEXITED(status_);
    if (r.exited) r.status = WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) r.signal = WTERMSIG(status_);
    r.out = read_file(out_);
    r.err = read_file(err_);
    return r;
  }

 private:
  std::string in_, out_, err_;
  int unread_ = -1;  // the reading end of an unread standard output
  pid_t pid_ = -1;
  int status_ = 0;
};

}  // namespace kosa::test
