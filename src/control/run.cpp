#include "control/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <new>

#include "control/main_program.h"
#include "io/console.h"
#include "io/output_file.h"
#include "io/stop.h"
#include "output/netcdf_output.h"
#include "state/model_state.h"

namespace kosa {

namespace {

// Flushes and closes the output files; the first failure is reported.  A
// NetCDF file still open here belongs to a run that did not reach its end.
void close_files(ModelState& s) {
  std::string failure;
  for (auto close_one : {+[](ModelState& m) { m.units.ctl->close(); }, +[](ModelState& m) { m.units.dat->close(); },
                         +[](ModelState& m) { close_netcdf_output(m, "stopped"); }}) {
    try {
      close_one(s);
    } catch (const FatalError& e) {
      if (failure.empty()) failure = e.what();
    }
  }
  if (!failure.empty()) throw FatalError(failure);
}

// A standard stream closed at the start would lend its descriptor to the
// first output file opened, and console text or a stop line would land in that
// file.  Such a stream is held on /dev/null opened for reading only: reading
// gives the end of the input, and writing still fails and is reported.
void hold_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

void report_fatal(io::Console& err, const char* what) {
  try {
    err.raw(std::string("kosa: fatal: ") + what + "\n");
  } catch (...) {
    // Nothing left to tell the user with.
  }
}

}  // namespace

int run_process(std::istream& input, const RunOptions& options, const std::string& input_name) {
  hold_closed_standard_streams();
  // A closed reader of our output must give a diagnosed failure, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  io::Console out(STDOUT_FILENO, "standard output");
  io::Console err(STDERR_FILENO, "standard error");
  std::unique_ptr<ModelState> state;
  try {
    state = make_model_state();
  } catch (const std::bad_alloc&) {
    report_fatal(err, "cannot allocate the model state: out of memory");
    return 2;
  }
  ModelState& s = *state;
  s.units.console = &out;
  s.units.input = &input;
  s.units.input_name = input_name;

  int status = 0;
  try {
    try {
      main_program(s, options);
    } catch (const Stop& st) {
      if (st.has_text) {
        err.raw("STOP " + st.text + "\n");
        status = 1;
      }
    }
    close_files(s);
  } catch (const FatalError& e) {
    try {
      close_files(s);
    } catch (const FatalError&) {
      // The first failure is the one reported.
    }
    report_fatal(err, e.what());
    status = 2;
  } catch (const std::bad_alloc&) {
    try {
      close_files(s);
    } catch (const FatalError&) {
    }
    report_fatal(err, "out of memory");
    status = 2;
  }
  return status;
}

}  // namespace kosa
