// How each way a run ends is reported: the status recorded and the exit status.
#include "control/run_outcome.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace kosa {
namespace {

TEST(RunOutcome, EveryEndHasItsStatusAndExitStatus) {
  // An error stop and a fatal error are both recorded as stopped; only the exit status, 1 or 2,
  // tells them apart.
  const struct {
    const char* what;
    RunOutcome outcome;
    RunStatus status;
    // For an interruption this is 128 plus the signal number, the convention of the shells:
    // SIGTERM is 15, hence 143, SIGINT 2 gives 130 and SIGHUP 1 gives 129.
    int exit_status;
  } cases[] = {
      {"normal end", outcome_of(Stop{}), RunStatus::completed, 0},
      {"error stop", outcome_of(Stop{"no_case", true}), RunStatus::stopped, 1},
      {"blow-up", outcome_of(Stop{"model blown up at time 600.: ...", true, StopKind::blown_up}), RunStatus::blown_up,
       1},
      {"SIGTERM", outcome_of(Stop{"interrupted by SIGTERM ...", true, StopKind::interrupted, SIGTERM}),
       RunStatus::interrupted, 143},
      {"SIGINT", outcome_of(Stop{"interrupted by SIGINT ...", true, StopKind::interrupted, SIGINT}),
       RunStatus::interrupted, 130},
      {"SIGHUP", outcome_of(Stop{"interrupted by SIGHUP ...", true, StopKind::interrupted, SIGHUP}),
       RunStatus::interrupted, 129},
      {"fatal error", fatal_outcome("cannot write testcase.dat: File too large"), RunStatus::stopped, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.outcome.status, c.status) << c.what;
    EXPECT_EQ(c.outcome.exit_status(), c.exit_status) << c.what;
  }
  // The stop text is carried over unchanged. A default Stop is the normal end and has no text to
  // report.
  EXPECT_EQ(outcome_of(Stop{"no_case", true}).text, "no_case");
  EXPECT_TRUE(outcome_of(Stop{}).text.empty());
}

}  // namespace
}  // namespace kosa
