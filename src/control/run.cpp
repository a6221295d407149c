#include "control/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <new>

#include "control/interrupts.h"
#include "control/main_program.h"
#include "control/make_model_state.h"
#include "control/run_outcome.h"
#include "io/case_lock.h"
#include "io/console.h"
#include "io/descriptor_input.h"
#include "io/float_mode.h"
#include "io/output_file.h"
#include "io/stop.h"
#include "output/grads.h"
#include "output/netcdf_output.h"
#include "output/run_metadata.h"
#include "state/model_state.h"

namespace kosa {

namespace {

// Flushes and closes the output files; the first failure is reported.  A
// NetCDF file still open here records how the run ended.
void close_files(ModelState& s, RunStatus status) {
  std::string failure;
  auto attempt = [&](auto&& close_one) {
    try {
      close_one();
    } catch (const FatalError& e) {
      if (failure.empty()) failure = e.what();
    }
  };
  attempt([&] { s.units.ctl->close(); });
  attempt([&] { s.units.dat->close(); });
  attempt([&] { close_netcdf_output(s, std::string(status_name(status))); });
  if (!failure.empty()) throw FatalError(failure);
}

// A standard stream closed at the start would lend its descriptor to the
// first output file opened, and console text or a stop line would land in that
// file.  Such a stream is held on /dev/null opened for reading only: writing
// still fails and is reported.  Returns whether standard input was closed.
bool hold_closed_standard_streams() {
  bool input_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 0) input_closed = true;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
  return input_closed;
}

void report_fatal(io::Console& err, const std::string& what) {
  try {
    err.raw("kosa: fatal: " + what + "\n");
  } catch (...) {
    // Nothing left to tell the user with.
  }
}

}  // namespace

RunOutcome run_model(ModelState& s, const RunOptions& options) {
  RunOutcome outcome;
  try {
    try {
      main_program(s, options);
    } catch (const Stop& st) {
      outcome = outcome_of(st);
    }
    if (outcome.status != RunStatus::completed) abandon_output(s);
    close_files(s, outcome.status);
  } catch (const FatalError& e) {
    abandon_output(s);
    try {
      close_files(s, RunStatus::stopped);
    } catch (const FatalError&) {
      // The first failure is the one reported.
    }
    outcome = fatal_outcome(e.what());
  } catch (const std::bad_alloc&) {
    abandon_output(s);
    outcome = fatal_outcome("out of memory");
  }
  // The metadata's last word comes after the data file is cut back and every
  // file is closed: it says how the run really ended, and a disk that was
  // full has the room again that the cut gave back.
  try {
    finish_run_metadata(s, outcome.status, outcome.text);
  } catch (const FatalError& e) {
    if (!outcome.fatal) outcome = fatal_outcome(e.what());
  }
  s.units.lock->release();
  return outcome;
}

int run_process(std::istream& input, const RunOptions& options, const std::string& input_name) {
  const bool input_closed = hold_closed_standard_streams();
  // A closed reader of our output, or a file-size limit, must give a
  // diagnosed failure, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  install_interrupt_handlers();
  // Subnormal numbers flushed to zero, before anything computes (io/float_mode.h).
  set_flush_to_zero();
  io::Console out(STDOUT_FILENO, "standard output");
  io::Console err(STDERR_FILENO, "standard error");
  const auto* from = dynamic_cast<const io::DescriptorInput*>(input.rdbuf());
  if (input_closed && from != nullptr && from->fd() == STDIN_FILENO) {
    report_fatal(err, "cannot read standard input: Bad file descriptor");
    return 2;
  }
  std::unique_ptr<ModelState> state;
  try {
    state = make_model_state();
  } catch (const std::bad_alloc&) {
    report_fatal(err, "cannot allocate the model state: out of memory");
    return 2;
  }
  ModelState& s = *state;
  s.units.console = &out;
  s.units.error = &err;
  s.units.input = &input;
  s.units.input_name = input_name;

  const RunOutcome outcome = run_model(s, options);
  if (outcome.fatal) {
    report_fatal(err, outcome.text);
  } else if (!outcome.text.empty()) {
    try {
      err.raw("STOP " + outcome.text + "\n");
    } catch (const FatalError& e) {
      report_fatal(err, e.what());
      return 2;
    }
  }
  return outcome.exit_status();
}

}  // namespace kosa
