// Runs the real kosa binary with some of its standard streams on a
// pseudo-terminal, as a user at a terminal would, and the others on files.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace kosa::test {

struct OnTerminal {
  bool in = false, out = false, err = false;
};

// A reader that stops reading for a while: once standard output (the
// terminal, or a pipe when it is not on the terminal) has shown `after`, the
// test reads nothing for `pause`.  A run that writes more than the pipe or
// the terminal holds after that text then waits in its write for at least
// that long, however fast the machine is: time passes in the run without the
// test assuming how long anything takes.
struct StalledReader {
  std::string after;                  // empty: never stall
  std::chrono::milliseconds pause{};  // how long nothing is read
};

struct TerminalResult {
  int status = -1;       // exit status, or -1 when killed by a signal
  std::string terminal;  // everything the terminal showed (typed input echoed too)
  std::string out;       // standard output when it was not on the terminal
  std::string err;       // standard error when it was a file
  bool stalled = false;  // the reader did stall
};

// Runs kosa in `workdir` (which must exist) with `args`.  Standard input is
// `input` from a file unless it is on the terminal, where `typed` is typed
// (end it with "\x04" for the end of input).  The terminal is 80 columns wide.
// Standard output not on the terminal goes to a file, or with a stalling
// reader to a pipe of one page.
TerminalResult run_kosa_on_terminal(const std::string& input, const std::string& workdir,
                                    const std::vector<std::string>& args, OnTerminal on_terminal,
                                    const std::string& typed = "", const StalledReader& stall = {});

}  // namespace kosa::test
