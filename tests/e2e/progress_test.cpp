// The progress line seen on a real terminal: only on standard error, only
// when that is a terminal, never in what standard output carries.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "support/run_kosa.h"
#include "support/terminal_run.h"

namespace kosa {
namespace {

using test::fresh_directory;
using test::namelist;
using test::run_kosa;

// A small grid with an output time every ten steps: after its first
// diagnostic line the run writes some 50 kB to standard output, more than the
// pipe (one page) or the terminal holds, so a reader that stalls there holds
// the run in its write for as long as it stalls.  The line then has its
// quarter second, however fast the machine runs the steps.
std::string long_run() { return namelist({{"grid_run", "nx = 21, nz = 12, timend = 3600., plot = 10."}}); }
constexpr const char* kModelTime = "3600";
const test::StalledReader kStall{" thmax ", std::chrono::milliseconds(400)};

// Removes every drawing and erasing of the progress line.
std::string without_progress(const std::string& terminal) {
  static const std::regex drawn("\r(kosa: [^\r\n\033]*)?\033\\[K");
  return std::regex_replace(terminal, drawn, "");
}

// The terminal turns every line feed into carriage return and line feed.
std::string as_on_terminal(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

TEST(ProgressLine, ShownOnATerminalAndClearedWhileStandardOutputIsUnchanged) {
  const auto piped = run_kosa(long_run());
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "") << "no progress line when standard error is not a terminal";

  test::OnTerminal tty;
  tty.err = true;
  const auto r = test::run_kosa_on_terminal(long_run(), fresh_directory("progress"), {}, tty, "", kStall);
  ASSERT_EQ(r.status, 0) << r.terminal;
  ASSERT_TRUE(r.stalled) << r.out;
  EXPECT_EQ(r.out, piped.out);
  EXPECT_TRUE(std::regex_search(
      r.terminal, std::regex(std::string("\rkosa: +[0-9.]+% of ") + kModelTime + " s model time, [0-9]+ steps/s")))
      << r.terminal;
  EXPECT_TRUE(r.terminal.ends_with("\r\033[K")) << "the line is not cleared at the end: " << r.terminal;
  EXPECT_EQ(without_progress(r.terminal), "");
}

TEST(ProgressLine, ErasedBeforeEveryLineOfStandardOutputOnTheSameTerminal) {
  const auto piped = run_kosa(long_run());
  test::OnTerminal tty;
  tty.out = true;
  tty.err = true;
  const auto r = test::run_kosa_on_terminal(long_run(), fresh_directory("progress_shared"), {}, tty, "", kStall);
  ASSERT_EQ(r.status, 0) << r.terminal;
  ASSERT_TRUE(r.stalled) << r.terminal;
  EXPECT_NE(r.terminal.find("\rkosa: "), std::string::npos) << r.terminal;
  EXPECT_EQ(without_progress(r.terminal), as_on_terminal(piped.out));
}

}  // namespace
}  // namespace kosa
