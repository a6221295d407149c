// The progress line seen on a real terminal: only on standard error, only
// when that is a terminal, never in what standard output carries.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/run_kosa.h"
#include "support/terminal_run.h"

namespace kosa {
namespace {

using test::fresh_directory;
using test::namelist;
using test::run_kosa;

// Long enough to outlast the quarter second before the first line is drawn:
// six model hours on the default grid take most of a second in an optimised
// build; the sanitizer build is tens of times slower, so half an hour does.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kLongRun = "timend = 1800.";
constexpr const char* kModelTime = "1800";
#else
constexpr const char* kLongRun = "timend = 21600.";
constexpr const char* kModelTime = "21600";
#endif
std::string long_run() { return namelist({{"grid_run", kLongRun}}); }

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
  const auto r = test::run_kosa_on_terminal(long_run(), fresh_directory("progress"), {}, tty);
  ASSERT_EQ(r.status, 0) << r.terminal;
  EXPECT_EQ(r.out, piped.out);
  EXPECT_TRUE(std::regex_search(
      r.terminal, std::regex(std::string("\rkosa: +[0-9.]+% of ") + kModelTime + " s model time, [0-9]+ steps/s")))
      << r.terminal;
  EXPECT_EQ(r.terminal.substr(r.terminal.size() - 4), "\r\033[K") << "the line is not cleared at the end";
  EXPECT_EQ(without_progress(r.terminal), "");
}

TEST(ProgressLine, ErasedBeforeEveryLineOfStandardOutputOnTheSameTerminal) {
  const auto piped = run_kosa(long_run());
  test::OnTerminal tty;
  tty.out = true;
  tty.err = true;
  const auto r = test::run_kosa_on_terminal(long_run(), fresh_directory("progress_shared"), {}, tty);
  ASSERT_EQ(r.status, 0) << r.terminal;
  EXPECT_NE(r.terminal.find("\rkosa: "), std::string::npos) << r.terminal;
  EXPECT_EQ(without_progress(r.terminal), as_on_terminal(piped.out));
}

}  // namespace
}  // namespace kosa
