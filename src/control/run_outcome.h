// How a run ended, in one small value: what the process reports (its exit
// status and the text on standard error) and what the records of the run
// (the metadata file, the NetCDF file) state about it.
#pragma once

#include <string>

#include "io/stop.h"
#include "output/run_metadata.h"

namespace kosa {

struct RunOutcome {
  // completed: the normal end, "normal model stop", exit status 0.
  // stopped: an error stop ("STOP " and the text), exit status 1; or, when
  //   `fatal`, a fatal input/output or namelist error, exit status 2.
  // blown_up: non-finite fields at an output time, with its text, status 1.
  // interrupted: SIGINT, SIGTERM or SIGHUP at a step boundary, with its
  //   text, exit status 128 + the signal.
  RunStatus status = RunStatus::completed;
  std::string text;    // the stop text or the fatal diagnostic; empty for a completed run
  int signal = 0;      // the signal of an interrupted run
  bool fatal = false;  // a fatal error rather than a stop

  int exit_status() const;
};

// The outcome that a stop of the run stands for.
RunOutcome outcome_of(const Stop& stop);
// The outcome of a fatal error with its diagnostic.
RunOutcome fatal_outcome(const std::string& diagnostic);

}  // namespace kosa
