/*
 * Turns the way a run ended into one value and that value into an exit status. A stop or a fatal
 * diagnostic is first made into an outcome, from which the status is then computed.
 */
#include "control/run_outcome.h"

namespace kosa {

int RunOutcome::exit_status() const {
  // Tested first because a fatal outcome also carries the status stopped, which would give 1.
  if (fatal) return 2;
  switch (status) {
    case RunStatus::running:
    case RunStatus::completed:
      return 0;
    case RunStatus::stopped:
    case RunStatus::blown_up:
      return 1;
    case RunStatus::interrupted:
      return 128 + signal;
  }
  return 2;
}

RunOutcome outcome_of(const Stop& stop) {
  RunOutcome o;
  if (!stop.has_text) return o;  // a stop without text is the normal end
  o.text = stop.text;
  o.signal = stop.signal;
  switch (stop.kind) {
    case StopKind::error:
      o.status = RunStatus::stopped;
      break;
    case StopKind::blown_up:
      o.status = RunStatus::blown_up;
      break;
    case StopKind::interrupted:
      o.status = RunStatus::interrupted;
      break;
  }
  return o;
}

RunOutcome fatal_outcome(const std::string& diagnostic) {
  RunOutcome o;
  o.status = RunStatus::stopped;
  o.text = diagnostic;
  o.fatal = true;
  return o;
}

}  // namespace kosa
