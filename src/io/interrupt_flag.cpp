/*
 * Keeps the first signal noted in a flag that a handler writes and ordinary code polls, and ends
 * an interrupted write with that signal's name.
 */
#include "io/interrupt_flag.h"

#include <csignal>
#include <string>

#include "io/stop.h"

namespace kosa::io {

namespace {

// A handler may store to this type at any moment, and volatile makes each poll read it afresh.
volatile std::sig_atomic_t noted_signal = 0;
volatile std::sig_atomic_t armed = 0;

}  // namespace

void note_interrupt(int signal) noexcept {
  // After SIGINT, a later SIGTERM changes nothing.
  if (noted_signal == 0) noted_signal = signal;
}

void arm_interrupt_flag() noexcept { armed = 1; }

bool interrupt_flag_armed() noexcept { return armed != 0; }

int noted_interrupt() noexcept { return noted_signal; }

std::string signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

void stop_if_interrupted_while_writing(std::string_view name) {
  const int signal = noted_interrupt();
  if (signal == 0) return;
  stop_interrupted(signal, "interrupted by " + signal_name(signal) + " while writing " + std::string(name));
}

}  // namespace kosa::io
