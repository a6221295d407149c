/*
 * Starts the binary as the child of a new pseudo-terminal, redirects the streams that should not
 * be on it, and collects what the child writes. The parent drains the terminal and the optional
 * pipe in one poll loop until both have closed, and only then reaps the child and reads the output
 * files.
 */
#include "support/terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/run_kosa.h"

namespace kosa::test {

namespace {

// Appends what `fd` holds now; false once its writers are gone.
bool read_some(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;  // end of file, or EIO once the child has closed the terminal
  }
}

}  // namespace

TerminalResult run_kosa_on_terminal(const std::string& input, const std::string& workdir,
                                    const std::vector<std::string>& args, OnTerminal on_terminal,
                                    const std::string& typed, const StalledReader& stall) {
  const std::string in_path = workdir + ".in", out_path = workdir + ".out", err_path = workdir + ".err";
  {
    std::ofstream f(in_path, std::ios::binary);
    f << input;
  }
  const bool out_to_pipe = !on_terminal.out && !stall.after.empty();
  int out_pipe[2] = {-1, -1};
  if (out_to_pipe) {
    // Close-on-exec drops the child's original pipe descriptors at execv, while the copy dup2 puts
    // on descriptor 1 stays open.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    ::fcntl(out_pipe[1], F_SETPIPE_SZ, 4096);
  }
  CommandLine command(KOSA_BINARY, args);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    auto replace = [](int fd, const std::string& path, int flags) {
      const int f = ::open(path.c_str(), flags, 0644);
      if (f < 0 || ::dup2(f, fd) < 0) ::_exit(125);
      ::close(f);
    };
    if (!on_terminal.in) replace(0, in_path, O_RDONLY);
    if (out_to_pipe) {
      if (::dup2(out_pipe[1], 1) < 0) ::_exit(125);
    } else if (!on_terminal.out) {
      replace(1, out_path, O_WRONLY | O_CREAT | O_TRUNC);
    }
    if (!on_terminal.err) replace(2, err_path, O_WRONLY | O_CREAT | O_TRUNC);
    // Changes directory only after the redirections, so that a relative workdir still names the
    // same files there as in the parent.
    if (::chdir(workdir.c_str()) != 0) ::_exit(125);
    ::alarm(120);
    ::execv(KOSA_BINARY, command.argv());
    ::_exit(127);
  }
  // While the parent held this write end, the pipe would never report end of file and the loop
  // below would not finish.
  if (out_to_pipe) ::close(out_pipe[1]);
  if (!typed.empty() && ::write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    throw std::runtime_error("cannot type on the terminal");
  }
  TerminalResult r;
  std::string& watched = on_terminal.out || !out_to_pipe ? r.terminal : r.out;
  bool terminal_open = true, pipe_open = out_to_pipe;
  while (terminal_open || pipe_open) {
    // Searches all the text gathered so far, so a marker split across two reads is still found;
    // r.stalled limits the pause to one.
    if (!r.stalled && !stall.after.empty() && watched.find(stall.after) != std::string::npos) {
      r.stalled = true;
      std::this_thread::sleep_for(stall.pause);
    }
    // poll ignores a negative descriptor and sets its revents to 0, so a closed stream drops out
    // while the other is still read.
    pollfd fds[2] = {{terminal_open ? master : -1, POLLIN, 0}, {pipe_open ? out_pipe[0] : -1, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    // Any event leads to a read, a hang-up without data too: that read fails or returns 0, which
    // marks the stream closed.
    if (fds[0].revents != 0) terminal_open = read_some(master, r.terminal);
    if (fds[1].revents != 0) pipe_open = read_some(out_pipe[0], r.out);
  }
  ::close(master);
  if (out_to_pipe) ::close(out_pipe[0]);
  int ws = 0;
  // Waiting comes after draining, because a child blocked on a full pipe or terminal could never
  // exit.
  while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  if (!on_terminal.out && !out_to_pipe) r.out = read_file(out_path);
  if (!on_terminal.err) r.err = read_file(err_path);
  ::unlink(in_path.c_str());
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return r;
}

}  // namespace kosa::test
