// The one piece of process-wide state of the program: the signal (SIGINT,
// SIGTERM, SIGHUP) a handler noted while a run is armed.  Signals belong to
// the process, not to a run, so this cannot live in a run's state.  The
// handlers in control/interrupts.cpp write it; the time loop reads it at
// step boundaries, and a write that a signal interrupts reads it to end the
// run there instead of waiting on a reader that may never come.
#pragma once

#include <string>

namespace kosa::io {

// Called from a signal handler only: notes `signal` unless one is noted.
void note_interrupt(int signal) noexcept;
// From then on a noted signal ends the run; before, signals act as by default.
void arm_interrupt_flag() noexcept;
bool interrupt_flag_armed() noexcept;
// The signal noted since the run was armed, or 0.
int noted_interrupt() noexcept;
// "SIGINT", "SIGTERM", "SIGHUP" (the signal's number for any other).
std::string signal_name(int signal);

// When a signal has been noted: ends the run (a Stop of kind interrupted)
// with the text "interrupted by <signal> while writing <name>".  For a
// write that returned EINTR.
void stop_if_interrupted_while_writing(std::string_view name);

}  // namespace kosa::io
