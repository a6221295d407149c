// Runs the real kosa binary with some of its standard streams on a
// pseudo-terminal, as a user at a terminal would, and the others on files.
#pragma once

#include <string>
#include <vector>

namespace kosa::test {

struct OnTerminal {
  bool in = false, out = false, err = false;
};

struct TerminalResult {
  int status = -1;       // exit status, or -1 when killed by a signal
  std::string terminal;  // everything the terminal showed (typed input echoed too)
  std::string out;       // standard output when it was a file
  std::string err;       // standard error when it was a file
};

// Runs kosa in `workdir` (which must exist) with `args`.  Standard input is
// `input` from a file unless it is on the terminal, where `typed` is typed
// (end it with "\x04" for the end of input).  The terminal is 80 columns wide.
TerminalResult run_kosa_on_terminal(const std::string& input, const std::string& workdir,
                                    const std::vector<std::string>& args, OnTerminal on_terminal,
                                    const std::string& typed = "");

}  // namespace kosa::test
