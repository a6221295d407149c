// The progress line on a terminal.
#include "control/progress.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "io/write_fully.h"

namespace kosa {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(250);

// "42 s", "3 min 05 s", "2 h 07 min"
std::string duration(double seconds) {
  char buffer[48];
  // Rounded before the unit is chosen, so 59.6 s gives "1 min 00 s" and not "60 s".
  const long s = std::lround(seconds);
  if (s < 60) {
    std::snprintf(buffer, sizeof buffer, "%ld s", s);
  } else if (s < 3600) {
    std::snprintf(buffer, sizeof buffer, "%ld min %02ld s", s / 60, s % 60);
  } else {
    // Left-over seconds are dropped, not rounded: 7619 s gives "2 h 06 min".
    std::snprintf(buffer, sizeof buffer, "%ld h %02ld min", s / 3600, (s % 3600) / 60);
  }
  return buffer;
}

}  // namespace

ProgressLine::ProgressLine(int fd, bool enabled, io::Console* out) : fd_(fd), enabled_(enabled), out_(out) {
  started_ = Clock::now();
  last_drawn_ = started_;
  if (enabled_ && out_ != nullptr) out_->set_before_write(&ProgressLine::erase, this);
}

ProgressLine::~ProgressLine() {
  // The console may outlive this object, so the callback has to go before its pointer dangles.
  if (out_ != nullptr) out_->set_before_write(nullptr, nullptr);
  clear();
}

void ProgressLine::start(float timend, int steps, int first_step, Clock::time_point now) {
  timend_ = timend;
  total_steps_ = steps;
  first_step_ = first_step;
  started_ = now;
  // Counts as a drawing, which holds the first line back for a full `kInterval`.
  last_drawn_ = started_;
}

std::string ProgressLine::text(float time, float timend, int steps, int total_steps, double elapsed_seconds) {
  // A `timend` of zero or less counts as 100%, which also avoids dividing by zero.
  const double fraction = timend > 0.0f ? std::fmin(1.0, std::fmax(0.0, static_cast<double>(time) / timend)) : 1.0;
  const double rate = elapsed_seconds > 0.0 ? steps / elapsed_seconds : 0.0;
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "kosa: %5.1f%% of %g s model time, %.0f steps/s", 100.0 * fraction,
                static_cast<double>(timend), rate);
  std::string line = buffer;
  // With 200 of 800 steps done in 10 s, the rate is 20 steps/s and 600 / 20 gives "about 30 s
  // left". A zero rate, or no steps remaining, leaves this part out.
  if (rate > 0.0 && total_steps > steps)
    line.append(", about ").append(duration((total_steps - steps) / rate)).append(" left");
  return line;
}

void ProgressLine::update(float time, int steps, Clock::time_point now) {
  if (!enabled_ || now - last_drawn_ < kInterval) return;
  last_drawn_ = now;
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  line_.assign(1, '\r');
  // The rate counts the steps of this process only.
  line_.append(text(time, timend_, steps - first_step_, total_steps_ - first_step_, elapsed));
  line_.append("\033[K");  // the rest of a longer line drawn before
  write(line_);
  shown_ = true;
}

void ProgressLine::clear() {
  // The console calls this before each record, so it must cost nothing when no line is drawn.
  if (!shown_) return;
  shown_ = false;
  write("\r\033[K");
}

void ProgressLine::erase(void* self) { static_cast<ProgressLine*>(self)->clear(); }

// The line is a courtesy: a terminal that fails to take it ends the line,
// not the run.
void ProgressLine::write(const std::string& bytes) {
  if (io::write_fully(fd_, bytes)) return;
  // Later updates return at once, so a failed terminal is not tried again by them.
  enabled_ = false;
  shown_ = false;
}

}  // namespace kosa
