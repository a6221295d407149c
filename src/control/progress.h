// The progress line of a run on a terminal: percent of model time, steps per
// second and the time left, on standard error only, rewritten in place at most
// four times a second and cleared when the run ends.  Nothing is shown when
// standard error is not a terminal, nor during the first quarter second (a
// short run shows nothing at all).  Standard output is never written.
#pragma once

#include <chrono>
#include <string>

#include "io/console.h"

namespace kosa {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // Draws on descriptor `fd` when `enabled`.  When standard output shares the
  // terminal, `out` is given: the line is erased before each of its records,
  // so that no console line is written over it, and drawn again later.
  ProgressLine(int fd, bool enabled, io::Console* out = nullptr);
  ~ProgressLine();  // clears the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The run's length: its model time, s, and its number of steps; a run
  // continued from a restart starts at step `first_step`.
  void start(float timend, int steps, int first_step = 0) { start(timend, steps, first_step, Clock::now()); }
  void start(float timend, int steps, int first_step, Clock::time_point now);
  // After each step: `time` is the model time reached, `steps` the steps done.
  // A line that is not shown reads no clock: this runs after every step.
  void update(float time, int steps) {
    if (enabled_) update(time, steps, Clock::now());
  }
  void update(float time, int steps, Clock::time_point now);
  // Removes the line from the terminal (it may be drawn again).
  void clear();

  // The text of the line, without the terminal controls; for tests too.
  static std::string text(float time, float timend, int steps, int total_steps, double elapsed_seconds);

 private:
  static void erase(void* self);
  void write(const std::string& bytes);
  int fd_;
  bool enabled_;
  io::Console* out_;
  bool shown_ = false;
  float timend_ = 0.0f;
  int total_steps_ = 0;
  int first_step_ = 0;
  Clock::time_point started_{}, last_drawn_{};
  std::string line_;  // reused: drawing allocates nothing once it has grown
};

}  // namespace kosa
