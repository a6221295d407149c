// Runs the kosa binary in a forked child with chosen standard streams, as an
// unprivileged user if asked, and always within bounds of wall time, CPU time
// and memory, so that a run that would hang or grow without end is ended by
// the system and shows up as not having exited normally.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_kosa.h"

#if defined(__SANITIZE_ADDRESS__)
#define KOSA_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOSA_TEST_UNDER_ASAN 1
#endif
#endif

namespace kosa::test {

enum class Stream {
  File,        // captured in a file and returned
  DevFull,     // /dev/full: every write fails with "No space left on device"
  DevNull,     // /dev/null
  ClosedPipe,  // a pipe whose reading end is already closed
  Closed,      // no open descriptor at all
};

struct ChildOptions {
  Stream out = Stream::File;
  Stream err = Stream::File;
  bool unprivileged = false;      // as root, run as user and group nobody
  unsigned wall_seconds = 240;    // SIGALRM after this long
  unsigned cpu_seconds = 120;     // SIGXCPU after this much CPU time
  unsigned memory_mb = 1024;      // address space (under ASan: resident size)
  long file_size_limit = -1;      // bytes any file may grow to; -1: no limit
  std::vector<std::string> args;  // the command line after the program name
};

struct ChildResult {
  bool exited = false;  // false: ended by a signal
  int status = -1;      // exit status when exited
  int signal = 0;       // the ending signal otherwise
  std::string out, err;
};

inline std::string describe(const ChildResult& r) {
  std::string d =
      r.exited ? "exit status " + std::to_string(r.status) : std::string("ended by signal ") + ::strsignal(r.signal);
  return d + "\n--- stderr:\n" + r.err + "\n--- stdout (last 2000 bytes):\n" +
         (r.out.size() > 2000 ? r.out.substr(r.out.size() - 2000) : r.out);
}

namespace child_detail {

inline int open_stream(Stream s, const std::string& file, int pipe_write_end) {
  switch (s) {
    case Stream::File:
      return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    case Stream::DevFull:
      return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    case Stream::DevNull:
      return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    case Stream::ClosedPipe:
      return ::dup(pipe_write_end);
    case Stream::Closed:
      return ::open("/dev/null", O_WRONLY | O_CLOEXEC);  // a stand-in, closed in the child
  }
  return -1;
}

}  // namespace child_detail

// Runs kosa with `input` on standard input in `workdir`, which must exist.
// The child's input and captured streams live beside workdir (workdir + ".in",
// ".out", ".err"), so workdir itself may be made unwritable.
inline ChildResult run_child(const std::string& input, const std::string& workdir, const ChildOptions& o = {}) {
  const std::string in_path = workdir + ".in", out_path = workdir + ".out", err_path = workdir + ".err";
  {
    std::ofstream f(in_path, std::ios::binary);
    f << input;
    if (!f) throw std::runtime_error("cannot write " + in_path);
  }
  int broken[2];
  if (::pipe2(broken, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  ::close(broken[0]);  // nobody will ever read what kosa writes there
  const int in = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = child_detail::open_stream(o.out, out_path, broken[1]);
  const int err = child_detail::open_stream(o.err, err_path, broken[1]);
  // Opened here, executed by descriptor: as nobody the binary need not be
  // reachable by path (the build tree may lie under a directory only root enters).
  const int exe = ::open(KOSA_BINARY, O_RDONLY | O_CLOEXEC);
  ::close(broken[1]);
  if (in < 0 || out < 0 || err < 0 || exe < 0) throw std::runtime_error("cannot set up the child's streams");

  // Everything the child needs is made before fork; after it, only system calls.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env_strings.emplace_back(*e);
  }
#ifdef KOSA_TEST_UNDER_ASAN
  // AddressSanitizer reserves terabytes of address space, so the bound on
  // memory is its own: the process is ended when it holds more than this.
  {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string v = "ASAN_OPTIONS=";
    if (asan != nullptr && *asan != '\0') v += std::string(asan) + ":";
    v += "hard_rss_limit_mb=" + std::to_string(o.memory_mb);
    env_strings.push_back(v);
  }
#endif
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  CommandLine command("kosa", o.args);
  const bool drop = o.unprivileged && ::geteuid() == 0;

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(125);
    if (o.out == Stream::Closed) ::close(1);
    if (o.err == Stream::Closed) ::close(2);
    if (::chdir(workdir.c_str()) != 0) ::_exit(125);
    ::signal(SIGPIPE, SIG_DFL);
    rlimit cpu{o.cpu_seconds, o.cpu_seconds + 5};
    ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef KOSA_TEST_UNDER_ASAN
    rlim_t bytes = static_cast<rlim_t>(o.memory_mb) << 20;
    rlimit as{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &as);
#endif
    if (o.file_size_limit >= 0) {
      // Past the limit a write fails with EFBIG instead of raising SIGXFSZ.
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit fs{static_cast<rlim_t>(o.file_size_limit), static_cast<rlim_t>(o.file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &fs);
    }
    if (drop) {
      const gid_t nogroup = 65534;
      const uid_t nobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0) ::_exit(126);
    }
    ::alarm(o.wall_seconds);  // survives exec
    ::fexecve(exe, command.argv(), envp.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  ::close(err);
  ::close(exe);
  int ws = 0;
  while (::waitpid(pid, &ws, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  ChildResult r;
  r.exited = WIFEXITED(ws);
  if (r.exited) r.status = WEXITSTATUS(ws);
  if (WIFSIGNALED(ws)) r.signal = WTERMSIG(ws);
  if (o.out == Stream::File) r.out = read_file(out_path);
  if (o.err == Stream::File) r.err = read_file(err_path);
  ::unlink(in_path.c_str());
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return r;
}

}  // namespace kosa::test
