// SIGINT, SIGTERM and SIGHUP end a run at the next step boundary, where the
// output files on disk are complete and agree with each other.
//
// The handlers only note the signal.  They are installed once per process but
// act only once a run is armed, after its configuration has been read: before
// that nothing has been written, and a signal ends the process at once, as it
// would by default (a read of a terminal is never left waiting).  A second
// signal of the same kind is not caught and ends the process at once.  A
// write that blocks when the signal comes (standard output to a pipe nobody
// reads) gives up, and the run ends there (io/write_fully.h).
#pragma once

#include <string>

#include "state/model_state.h"

namespace kosa {

void install_interrupt_handlers();
void arm_interrupts();
// The signal noted since the run was armed, or 0.
int interrupt_signal();
// The signal that ends this run at the step boundary: for a run embedded in
// another program its observer's answer (that program owns the signals),
// otherwise the one noted since the run was armed; or 0.
int interrupt_signal(const ModelState& s);
// "SIGINT", "SIGTERM", "SIGHUP" (the signal's number for any other).
std::string signal_name(int signal);

// At a step boundary: stops the run with a stop text saying where it was
// interrupted and what the files hold, when a signal has been noted.
// `step` is the number of steps taken, `steps` the run's total.
void stop_if_interrupted(const ModelState& s, int step, int steps);

}  // namespace kosa
