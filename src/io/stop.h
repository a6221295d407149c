// The one way a run ends early: routines throw, the top level reports and exits.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kosa {

// A stop of the program.  With a text, the top level writes "STOP " and the
// text to standard error and exits with status 1 (every stop text reports a
// failure); without a text it exits 0 silently.
struct Stop {
  std::string text;
  bool has_text = false;
};

[[noreturn]] inline void stop(std::string_view text) { throw Stop{std::string(text), true}; }
[[noreturn]] inline void stop() { throw Stop{{}, false}; }

// An input/output failure or a namelist syntax error: the top level writes the
// message (one or more lines, each ended by a line feed) to standard error and
// exits with status 2.
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "cannot <operation> <name>: <reason of the operating system>"
[[noreturn]] void fail_io(std::string_view operation, std::string_view name, int errnum);

}  // namespace kosa
