#include "control/run_outcome.h"

namespace kosa {

int RunOutcome::exit_status() const {
  switch (status) {
    case RunStatus::completed:
      return 0;
    case RunStatus::stopped:
    case RunStatus::blown_up:
      return 1;
    case RunStatus::interrupted:
      return 128 + signal;
    case RunStatus::failed:
      return 2;
  }
  return 2;
}

const char* status_name(RunStatus status) {
  switch (status) {
    case RunStatus::completed:
      return "completed";
    case RunStatus::stopped:
      return "stopped";
    case RunStatus::blown_up:
      return "blown_up";
    case RunStatus::interrupted:
      return "interrupted";
    case RunStatus::failed:
      return "failed";
  }
  return "failed";
}

}  // namespace kosa
