#include "python_observer.h"

#include <csignal>

#include "io/console.h"
#include "output/output_variables.h"
#include "state/model_state.h"

namespace kosa::python {

namespace {

// What the files say of the fields of an output time and of its grid: the
// variables in file order, and the cell centres' x and z in m.
py::dict describe_output(const ModelState& s) {
  py::list variables;
  for (const OutputVariable& v : output_variables(s)) {
    py::dict d;
    d["name"] = v.name;
    d["units"] = std::string(v.units);
    d["long_name"] = v.long_name;
    d["standard_name"] = std::string(v.standard_name);
    d["staggering"] = std::string(v.staggering);
    variables.append(d);
  }
  py::list x, z;
  for (int i = 2; i <= s.dsize.nx - 1; ++i) x.append((i - 1.5) * static_cast<double>(s.grids.dx));
  for (int k = 2; k <= s.dsize.nz - 1; ++k) z.append((k - 1.5) * static_cast<double>(s.grids.dz));
  py::dict d;
  d["variables"] = variables;
  d["x"] = x;
  d["z"] = z;
  return d;
}

}  // namespace

PythonObserver::PythonObserver(py::object on_output, bool poll_signals, std::shared_ptr<Cancel> cancel)
    : on_output_(std::move(on_output)), poll_signals_(poll_signals), cancel_(std::move(cancel)) {}

PythonObserver::~PythonObserver() {
  // The Python objects are released with the GIL held.
  py::gil_scoped_acquire gil;
  error_.reset();
  on_output_ = py::object();
}

void PythonObserver::output_field(const ModelState& s, const Field2D& field) {
  const int nx = s.dsize.nx - 2, nz = s.dsize.nz - 2;
  if (next_ == 0 && fields_.empty()) {
    // Sized once, at the first output time: the later ones allocate nothing here.
    nx_ = nx;
    nz_ = nz;
    fields_.resize(static_cast<std::size_t>(s.grads.nvars) * static_cast<std::size_t>(nx) *
                   static_cast<std::size_t>(nz));
  }
  for (int k = 2; k <= s.dsize.nz - 1; ++k) {
    const float* row = field.row(k) + 2;
    for (int i = 0; i < nx; ++i) fields_[next_ + static_cast<std::size_t>(i)] = row[i];
    next_ += static_cast<std::size_t>(nx);
  }
}

void PythonObserver::output_time(const ModelState& s) {
  const std::size_t count = next_;
  next_ = 0;
  if (on_output_.is_none() || error_) return;
  py::gil_scoped_acquire gil;
  try {
    const auto level = static_cast<py::ssize_t>(nx_) * nz_;
    py::array_t<float> fields(
        {static_cast<py::ssize_t>(count) / level, static_cast<py::ssize_t>(nz_), static_cast<py::ssize_t>(nx_)});
    std::copy(fields_.begin(), fields_.begin() + static_cast<std::ptrdiff_t>(count), fields.mutable_data());
    py::object description = py::none();
    if (!described_) description = describe_output(s);
    described_ = true;
    const std::string& console = s.units.console->text();
    py::bytes printed(console.data() + console_shown_, console.size() - console_shown_);
    console_shown_ = console.size();
    try {
      on_output_(static_cast<double>(s.grids.time), fields, description, printed);
    } catch (py::error_already_set& e) {
      if (!e.matches(PyExc_KeyboardInterrupt)) throw;
      // A Ctrl-C that Python handled inside the callback, before it had
      // kept this output time: the interrupt is kept (the run stops at the
      // next step boundary) and the output time handed over once more, now
      // that the signal has been taken; the callback keeps a time once.
      keep_error(e);
      on_output_(static_cast<double>(s.grids.time), fields, description, printed);
    }
  } catch (py::error_already_set& e) {
    if (!error_) keep_error(e);
  }
}

int PythonObserver::interrupt(const ModelState&) {
  if (error_) return SIGINT;
  if (cancel_ && cancel_->requested.load(std::memory_order_relaxed)) return SIGINT;
  if (!poll_signals_) return 0;
  const Clock::time_point now = Clock::now();
  if (now - last_poll_ < std::chrono::duration<double>(kSignalPollSeconds)) return 0;
  last_poll_ = now;
  py::gil_scoped_acquire gil;
  if (PyErr_CheckSignals() != 0) {
    py::error_already_set e;
    keep_error(e);
    return SIGINT;
  }
  return 0;
}

void PythonObserver::keep_error(py::error_already_set& e) { error_.emplace(std::move(e)); }

py::object PythonObserver::take_error() {
  if (!error_) return py::none();
  py::object value = error_->value();
  // The traceback goes with the exception, to where it is raised again.
  // (A KeyboardInterrupt from the signal poll has none: no Python frame ran.)
  const py::object& trace = error_->trace();
  if (trace && !trace.is_none()) PyException_SetTraceback(value.ptr(), trace.ptr());
  error_.reset();
  return value;
}

}  // namespace kosa::python
