// The program's entry behind main(): the command line, then the run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <string>

#include "control/convert_run.h"
#include "control/options.h"
#include "control/parameter_reference.h"
#include "control/run.h"
#include "control/version.h"
#include "io/console.h"
#include "io/descriptor_input.h"
#include "io/stop.h"

namespace kosa {

namespace {

// Writes text to a standard stream; a failed write gives status 2.
int write_out(int fd, const std::string& text, int status) {
  try {
    io::Console(fd, fd == STDOUT_FILENO ? "standard output" : "standard error").raw(text);
  } catch (const FatalError& e) {
    if (fd == STDOUT_FILENO) write_out(STDERR_FILENO, std::string("kosa: fatal: ") + e.what() + "\n", 2);
    return 2;
  }
  return status;
}

// The reason a namelist path cannot be read, or empty when it can be opened.
// A directory opens for reading but gives no text, so it is refused by name.
std::string unreadable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  // A device gives no namelist, or one without end (/dev/zero).
  if (S_ISCHR(st.st_mode)) return "it is a character device, not a namelist file";
  if (S_ISBLK(st.st_mode)) return "it is a block device, not a namelist file";
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return {};
}

}  // namespace

int run_command_line(int argc, const char* const* argv) {
  // --threads wins over the environment's KOSA_THREADS.
  const ParsedOptions parsed = with_thread_variable(parse_options(argc, argv), std::getenv("KOSA_THREADS"));
  switch (parsed.action) {
    case ParsedOptions::Action::help:
      return write_out(STDOUT_FILENO, help_text(), 0);
    case ParsedOptions::Action::version:
      return write_out(STDOUT_FILENO, "kosa " + std::string(version()) + "\n", 0);
    case ParsedOptions::Action::parameters:
      return write_out(STDOUT_FILENO, parsed.parameters_markdown ? parameters_markdown() : parameters_json(), 0);
    case ParsedOptions::Action::usage_error:
      return write_out(STDERR_FILENO, "kosa: " + parsed.error + "\n" + usage_line() + "\n", 2);
    case ParsedOptions::Action::run:
      break;
  }
  RunOptions options = parsed.options;
  // A conversion reads a finished run; the namelist argument names its output.
  if (!options.convert_path.empty()) {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return convert_run(options.convert_path, reads_file(options) ? options.namelist_path : "", options.netcdf_compress);
  }
  options.progress = ::isatty(STDERR_FILENO) == 1;
  options.progress_shares_output = ::isatty(STDOUT_FILENO) == 1;
  if (!reads_file(options)) {
    // Someone typing `kosa` alone would otherwise face a silent wait.
    if (::isatty(STDIN_FILENO) == 1) {
      write_out(STDERR_FILENO,
                "kosa: reading the namelist from standard input (end it with Ctrl-D; kosa --help for usage)\n", 0);
    }
    io::DescriptorInput standard_input(STDIN_FILENO, "standard input");
    std::istream in(&standard_input);
    return run_process(in, options);
  }
  const std::string& path = options.namelist_path;
  std::string reason = unreadable(path);
  int fd = -1;
  if (reason.empty()) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) reason = std::strerror(errno);
  }
  if (!reason.empty())
    return write_out(STDERR_FILENO, "kosa: fatal: cannot open namelist " + path + ": " + reason + "\n", 2);
  io::DescriptorInput file_input(fd, "namelist " + path);
  std::istream file(&file_input);
  const int status = run_process(file, options, path);
  ::close(fd);
  return status;
}

}  // namespace kosa
