/*
 * Runs kosa in a child process whose controlling terminal is a new pseudo-terminal. Streams not
 * wanted there are redirected to files, while the parent types the given text and collects what
 * the terminal shows until the child's side closes. Only then does it reap the child, read the
 * output files back and delete them.
 */
#include "support/terminal_run.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "support/run_kosa.h"

namespace kosa::test {

TerminalResult run_kosa_on_terminal(const std::string& input, const std::string& workdir,
                                    const std::vector<std::string>& args, OnTerminal on_terminal,
                                    const std::string& typed) {
  // The suffix is added to the directory's own name, so these files lie beside workdir and do not
  // mix with what the run writes.
  const std::string in_path = workdir + ".in", out_path = workdir + ".out", err_path = workdir + ".err";
  {
    std::ofstream f(in_path, std::ios::binary);
    f << input;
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
      // _exit skips the exit handlers inherited from the test process, which could delete its
      // scratch directories.
      if (f < 0 || ::dup2(f, fd) < 0) ::_exit(125);
      ::close(f);
    };
    // Redirection comes before chdir because a relative path must resolve from the parent's
    // directory.
    if (!on_terminal.in) replace(0, in_path, O_RDONLY);
    if (!on_terminal.out) replace(1, out_path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!on_terminal.err) replace(2, err_path, O_WRONLY | O_CREAT | O_TRUNC);
    if (::chdir(workdir.c_str()) != 0) ::_exit(125);
    ::alarm(120);
    ::execv(KOSA_BINARY, command.argv());
    ::_exit(127);
  }
  if (!typed.empty() && ::write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    throw std::runtime_error("cannot type on the terminal");
  }
  TerminalResult r;
  char buffer[4096];
  // Reading comes before waitpid: a child that fills the terminal's buffer would block and never
  // exit.
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      r.terminal.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its side
    }
  }
  ::close(master);
  int ws = 0;
  while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  if (!on_terminal.out) r.out = read_file(out_path);
  if (!on_terminal.err) r.err = read_file(err_path);
  ::unlink(in_path.c_str());
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return r;
}

}  // namespace kosa::test
