// What interrupts.h promises of the signals, each in a child process of its
// own (signals belong to the process): noted once armed, the default action
// before, the second signal of a kind ends the process at once, a signal
// ignored by whoever started the run stays ignored, and the first signal
// noted is the one reported.
#include "control/interrupts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace kosa {
namespace {

struct Outcome {
  bool exited;
  int value;  // the exit status, or the signal that ended the child
};

// Runs `body` in a forked child; its return value is the child's exit status.
Outcome in_child(int (*body)()) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  return WIFEXITED(ws) ? Outcome{true, WEXITSTATUS(ws)} : Outcome{false, WTERMSIG(ws)};
}

TEST(Interrupts, KeepTheirPromisesAtEachEdge) {
  const struct {
    const char* what;
    int (*body)();
    Outcome expected;
  } cases[] = {
      {"before the run is armed: the default action",
       [] {
         install_interrupt_handlers();
         ::raise(SIGTERM);
         return 0;
       },
       {false, SIGTERM}},
      {"armed: noted, and the process goes on",
       [] {
         install_interrupt_handlers();
         arm_interrupts();
         ::raise(SIGHUP);
         return interrupt_signal() == SIGHUP ? 7 : 1;
       },
       {true, 7}},
      {"the second signal of a kind ends the process at once",
       [] {
         install_interrupt_handlers();
         arm_interrupts();
         ::raise(SIGINT);
         ::raise(SIGINT);
         return 0;
       },
       {false, SIGINT}},
      {"another kind after the first is noted but reports the first",
       [] {
         install_interrupt_handlers();
         arm_interrupts();
         ::raise(SIGINT);
         ::raise(SIGTERM);
         return interrupt_signal() == SIGINT ? 7 : 1;
       },
       {true, 7}},
      {"a signal ignored by whoever started the run stays ignored",
       [] {
         ::signal(SIGHUP, SIG_IGN);
         install_interrupt_handlers();
         arm_interrupts();
         ::raise(SIGHUP);
         return interrupt_signal() == 0 ? 7 : 1;
       },
       {true, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = in_child(c.body);
    EXPECT_EQ(o.exited, c.expected.exited);
    EXPECT_EQ(o.value, c.expected.value);
  }
}

}  // namespace
}  // namespace kosa
