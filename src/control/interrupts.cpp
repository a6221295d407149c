#include "control/interrupts.h"

#include <signal.h>

#include <csignal>
#include <string>

#include "io/interrupt_flag.h"
#include "io/stop.h"
#include "io/text_format.h"
#include "state/run_observer.h"

namespace kosa {

namespace {

extern "C" void note_signal(int signal) {
  if (!io::interrupt_flag_armed()) {
    // Not yet running: the default action, now (the signal is blocked while
    // the handler runs and arrives as soon as it returns).
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  io::note_interrupt(signal);
}

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void install_interrupt_handlers() {
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  for (int signal : kInterrupts) sigaddset(&action.sa_mask, signal);
  // SA_RESETHAND: the second signal of a kind takes the default action.  No
  // SA_RESTART: a write blocked on a reader that does not read (a full pipe,
  // a FIFO) returns, and the run ends as asked instead of waiting on it.
  action.sa_flags = SA_RESETHAND;
  for (int signal : kInterrupts) {
    struct sigaction old {};
    // A signal ignored by whoever started the run (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void arm_interrupts() { io::arm_interrupt_flag(); }

int interrupt_signal() { return io::noted_interrupt(); }

int interrupt_signal(const ModelState& s) {
  return s.units.observer != nullptr ? s.units.observer->interrupt(s) : interrupt_signal();
}

std::string signal_name(int signal) { return io::signal_name(signal); }

void stop_if_interrupted(const ModelState& s, int step, int steps) {
  const int signal = interrupt_signal(s);
  if (signal == 0) return;
  std::string text = "interrupted by " + signal_name(signal);
  if (step == 0) {
    text += " before the first step";
  } else {
    text +=
        " after step " + io::free_int(step) + " of " + io::free_int(steps) + ", at time" + io::free_form(s.grids.time);
  }
  const int times = s.grads.nwrite;
  if (times == 0) {
    text += "; no output written";
  } else {
    text += "; " + io::free_int(times) + (times == 1 ? " output time" : " output times") + " written";
  }
  stop_interrupted(signal, text);
}

}  // namespace kosa
