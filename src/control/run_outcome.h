// How a run ended, in one small value: what the process reports (its exit
// status and stop text) and what a record of the run states about it.
#pragma once

#include <string>

namespace kosa {

enum class RunStatus {
  completed,    // the normal end: "normal model stop", exit status 0
  stopped,      // an error stop with its text ("STOP ..."), exit status 1
  blown_up,     // non-finite fields at an output time, with its text, exit status 1
  interrupted,  // SIGINT, SIGTERM or SIGHUP at a step boundary, exit status 128 + the signal
  failed,       // a fatal input/output or namelist error, exit status 2
};

struct RunOutcome {
  RunStatus status = RunStatus::completed;
  std::string text;  // the stop text, or the fatal diagnostic; empty for a completed run
  int signal = 0;    // the signal of an interrupted run

  int exit_status() const;
};

// "completed", "stopped", "blown_up", "interrupted", "failed".
const char* status_name(RunStatus status);

}  // namespace kosa
