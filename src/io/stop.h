// The one way a run ends early: routines throw, the top level reports and exits.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kosa {

// Why a run stopped early: an error found in what it was given or met on
// the way, fields that are no longer finite numbers, or a signal.
enum class StopKind { error, blown_up, interrupted };

// A stop of the program.  With a text, the top level writes "STOP " and the
// text to standard error and exits with status 1 (every stop text reports a
// failure), or 128 + the signal number after an interrupt; without a text it
// exits 0 silently.
struct Stop {
  std::string text;
  bool has_text = false;
  StopKind kind = StopKind::error;
  int signal = 0;  // the signal of an interrupt
};

[[noreturn]] inline void stop(std::string_view text) { throw Stop{std::string(text), true}; }
[[noreturn]] inline void stop() { throw Stop{{}, false}; }
[[noreturn]] inline void stop_blown_up(std::string_view text) {
  throw Stop{std::string(text), true, StopKind::blown_up};
}
[[noreturn]] inline void stop_interrupted(int signal, std::string_view text) {
  throw Stop{std::string(text), true, StopKind::interrupted, signal};
}

// An input/output failure or a namelist syntax error: the top level writes the
// message (one or more lines, each ended by a line feed) to standard error and
// exits with status 2.
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "cannot <operation> <name>: <reason of the operating system>"
[[noreturn]] void fail_io(std::string_view operation, std::string_view name, int errnum);

}  // namespace kosa
