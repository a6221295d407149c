// The watcher of a run from Python: each complete output time handed to a
// Python callable as a float32 array (field, z, x), and Ctrl-C in the
// interpreter stopping the run at a step boundary.
//
// The run goes on with the GIL released; the observer takes it only to call
// Python: at every output time, and at step boundaries, at most every
// kSignalPollSeconds, to let the interpreter's signal handlers run
// (KeyboardInterrupt for Ctrl-C).  An exception raised there or in the
// callable is kept and ends the run at the next step boundary; the caller
// raises it once the run is over.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "state/run_observer.h"

namespace kosa::python {

namespace py = pybind11;

// A flag another thread sets to end a run at its next step boundary.
struct Cancel {
  std::atomic<bool> requested{false};
};

class PythonObserver final : public RunObserver {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kSignalPollSeconds = 0.02;

  // `on_output(time, fields, description, console)` is called at every
  // output time (it may be None); `description` (the variables, x and z) at
  // the first one only, None after; `console` is the console text printed
  // since the last call.  Signals are polled only when the run is in the
  // interpreter's main thread, the only one that runs Python's signal
  // handlers.  `cancel`, when set, ends the run as an interrupt does.
  PythonObserver(py::object on_output, bool poll_signals, std::shared_ptr<Cancel> cancel);
  ~PythonObserver() override;

  void output_field(const ModelState& s, const Field2D& field) override;
  void output_time(const ModelState& s) override;
  int interrupt(const ModelState& s) override;

  // The exception that ended the run, with the GIL held; None when there was none.
  py::object take_error();

 private:
  void keep_error(py::error_already_set& e);
  py::object on_output_;
  bool poll_signals_;
  Clock::time_point last_poll_{};
  std::vector<float> fields_;  // the output time being given, field after field
  std::size_t next_ = 0;       // floats of it so far
  int nx_ = 0, nz_ = 0;        // the interior's columns and levels
  bool described_ = false;
  std::size_t console_shown_ = 0;  // bytes of the console text given to on_output
  std::shared_ptr<Cancel> cancel_;
  std::optional<py::error_already_set> error_;
};

}  // namespace kosa::python
