// The progress line: its text, and how often it is drawn and cleared.
#include "control/progress.h"
#include "io/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kosa {
namespace {

using namespace std::chrono_literals;

TEST(ProgressLine, SaysPercentRateAndTimeLeft) {
  EXPECT_EQ(ProgressLine::text(3600.0f, 7200.0f, 3600, 7200, 2.0),
            "kosa:  50.0% of 7200 s model time, 1800 steps/s, about 2 s left");
  EXPECT_EQ(ProgressLine::text(8640.0f, 86400.0f, 8640, 86400, 10.0),
            "kosa:  10.0% of 86400 s model time, 864 steps/s, about 1 min 30 s left");
  EXPECT_EQ(ProgressLine::text(100.0f, 864000.0f, 100, 864000, 1.0),
            "kosa:   0.0% of 864000 s model time, 100 steps/s, about 2 h 23 min left");
  // At the end, or before any time has passed, no estimate.
  EXPECT_EQ(ProgressLine::text(7200.0f, 7200.0f, 7200, 7200, 3.0), "kosa: 100.0% of 7200 s model time, 2400 steps/s");
  EXPECT_EQ(ProgressLine::text(0.0f, 7200.0f, 0, 7200, 0.0), "kosa:   0.0% of 7200 s model time, 0 steps/s");
}

// Reads what was drawn on the write end of a pipe.
std::string drained(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// What a line shows of a run of 100 steps over one second, one every 10 ms.
std::string drawn_over_one_second(bool enabled) {
  int pipe[2];
  if (::pipe2(pipe, O_NONBLOCK) != 0) return "no pipe";
  {
    ProgressLine line(pipe[1], enabled);
    const auto t0 = ProgressLine::Clock::now();
    line.start(100.0f, 100, 0, t0);
    for (int n = 1; n <= 100; ++n) line.update(static_cast<float>(n), n, t0 + n * 10ms);
  }
  std::string drawn = drained(pipe[0]);
  ::close(pipe[0]);
  ::close(pipe[1]);
  return drawn;
}

TEST(ProgressLine, DrawsAtMostFourTimesASecondAndClearsAtTheEnd) {
  // Drawn at 0.25, 0.5, 0.75 and 1 s only.
  const std::string drawn = drawn_over_one_second(true);
  std::size_t lines = 0;
  for (std::size_t at = drawn.find("\rkosa: "); at != std::string::npos; at = drawn.find("\rkosa: ", at + 1)) ++lines;
  EXPECT_EQ(lines, 4u) << drawn;
  EXPECT_NE(drawn.find("\rkosa:  25.0% of 100 s model time, 100 steps/s, about 1 s left\033[K"), std::string::npos)
      << drawn;
  EXPECT_TRUE(drawn.ends_with("\r\033[K")) << "not cleared at the end: " << drawn;
}

TEST(ProgressLine, DisabledDrawsNothing) { EXPECT_EQ(drawn_over_one_second(false), ""); }

// A console record on the same terminal first erases the line.
TEST(ProgressLine, IsErasedBeforeAConsoleRecordOnTheSameTerminal) {
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_NONBLOCK), 0);
  io::Console out(pipe[1], "standard output");
  {
    ProgressLine line(pipe[1], true, &out);
    const auto t0 = ProgressLine::Clock::now();
    line.start(100.0f, 100, 0, t0);
    line.update(50.0f, 50, t0 + 300ms);
    out.record(" time  50.");
    line.update(60.0f, 60, t0 + 400ms);  // too soon to draw again
    out.record(" time  60.");
  }
  out.record(" after");  // the hook is gone with the line
  const std::string drawn = drained(pipe[0]);
  const std::size_t first_drawn = drawn.find("\033[K");
  ASSERT_NE(first_drawn, std::string::npos) << drawn;
  EXPECT_EQ(drawn.substr(first_drawn + 3), "\r\033[K time  50.\r\n time  60.\r\n after\r\n") << drawn;
  ::close(pipe[0]);
  ::close(pipe[1]);
}

}  // namespace
}  // namespace kosa
