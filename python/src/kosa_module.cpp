// _kosa: the model's own code for the Python package kosa.
//
//   run(namelist, ...)      a run as the command line makes it, in memory or
//                           with files, its output times handed to a callable
//   namelist_groups()       every namelist variable with its default, group by group
//   read_namelist(text)     the values a namelist text gives, read by the model's reader
//   version()               the program's version
//
// The package (python/kosa) turns these into Namelist objects, xarray
// Datasets and exceptions.
#include <fftw3.h>
#include <pybind11/stl.h>

#include <csignal>
#include <sstream>
#include <variant>

#include "control/embedded_run.h"
#include "control/readnl.h"
#include "control/version.h"
#include "forcing/forcing_case.h"
#include "io/console.h"
#include "io/namelist.h"
#include "io/stop.h"
#include "output/output_variables.h"
#include "python_observer.h"
#include "state/model_state.h"

namespace kosa::python {

namespace {

py::object value_object(const std::variant<int, float, std::string>& value) {
  if (const int* i = std::get_if<int>(&value)) return py::int_(*i);
  if (const float* f = std::get_if<float>(&value)) return py::float_(static_cast<double>(*f));
  return py::str(std::get<std::string>(value));
}

// What a run's outcome says, for the package to turn into a result or an exception.
py::dict outcome_dict(const EmbeddedOutcome& o) {
  py::dict d;
  d["status"] = std::string(status_name(o.outcome.status));
  d["text"] = o.outcome.text;
  d["fatal"] = o.outcome.fatal;
  d["refused"] = o.refused;
  d["exit_status"] = o.outcome.exit_status();
  d["console"] = py::bytes(o.console);
  d["warnings"] = py::bytes(o.warnings);
  d["metadata"] = o.metadata;
  return d;
}

py::dict run(const std::string& namelist, const std::string& namelist_name, py::object on_output,
             const std::string& directory, bool netcdf, bool netcdf_compress, bool write_restart,
             const std::string& restart_from, bool poll_signals, std::shared_ptr<Cancel> cancel) {
  EmbeddedRun r;
  r.namelist = namelist;
  r.namelist_name = namelist_name;
  r.directory = directory;
  r.options.netcdf = netcdf;
  r.options.netcdf_compress = netcdf_compress;
  r.options.write_restart = write_restart;
  r.options.restart_path = restart_from;
  PythonObserver observer(std::move(on_output), poll_signals, std::move(cancel));
  r.observer = &observer;
  EmbeddedOutcome outcome;
  {
    py::gil_scoped_release released;
    outcome = run_embedded(r);
  }
  py::dict d = outcome_dict(outcome);
  d["python_error"] = observer.take_error();
  return d;
}

// The groups in reading order.
std::vector<std::string> group_names() {
  std::vector<std::string> names = {"experiment", "grid_run", "framework", "numerics", "environ"};
  for (const ForcingCase* c : forcing_cases()) names.emplace_back(c->group);
  return names;
}

// Every namelist variable with its default: the record of a namelist of
// empty groups, read by the model's own configuration.
py::list namelist_defaults() {
  std::string text;
  for (const std::string& g : group_names()) text += "&" + g + "\n/\n";
  std::unique_ptr<ModelState> state = make_model_state();
  ModelState& s = *state;
  io::Console out = io::Console::capture();
  std::istringstream input(text);
  s.units.console = &out;
  s.units.input = &input;
  readnl(s);
  py::list rows;
  for (const NamelistValue& v : s.namelist_record.values)
    rows.append(py::make_tuple(v.group, v.name, value_object(v.value)));
  return rows;
}

// The values a namelist text gives its variables, each group read by the
// model's reader into the defaults of its variables, in reading order.
// Raises ValueError with the reader's message for a fault, or for a group
// that is missing or out of order.
py::list read_namelist(const std::string& text, const std::string& name, const py::list& defaults) {
  struct Slot {
    std::string group, name;
    int i = 0;
    float f = 0.0f;
    std::string c;
    int kind = 0;  // 0 int, 1 real, 2 text
  };
  std::vector<Slot> slots;
  for (const py::handle row : defaults) {
    const py::tuple t = row.cast<py::tuple>();
    Slot slot;
    slot.group = t[0].cast<std::string>();
    slot.name = t[1].cast<std::string>();
    const py::handle value = t[2];
    if (py::isinstance<py::int_>(value)) {
      slot.i = value.cast<int>();
    } else if (py::isinstance<py::float_>(value)) {
      slot.kind = 1;
      slot.f = value.cast<float>();
    } else {
      slot.kind = 2;
      slot.c = value.cast<std::string>();
      slot.c.resize(80, ' ');
    }
    slots.push_back(std::move(slot));
  }
  std::istringstream input(text);
  io::NamelistReader reader(input);
  for (std::size_t first = 0; first < slots.size();) {
    std::size_t last = first;
    while (last < slots.size() && slots[last].group == slots[first].group) ++last;
    std::vector<io::NamelistVariable> variables;
    for (std::size_t j = first; j < last; ++j) {
      Slot& slot = slots[j];
      if (slot.kind == 0) variables.push_back({slot.name, &slot.i});
      if (slot.kind == 1) variables.push_back({slot.name, &slot.f});
      if (slot.kind == 2) variables.push_back({slot.name, &slot.c});
    }
    const std::string& group = slots[first].group;
    try {
      if (reader.read_group(group, variables) == io::GroupOutcome::end_of_input) {
        throw py::value_error("namelist group " + group + " not found in " + name +
                              " (all eleven groups are needed, in their order)");
      }
    } catch (const io::NamelistError& e) {
      throw py::value_error("error reading namelist group " + group + " from " + name + "\n" + e.what());
    }
    first = last;
  }
  py::list rows;
  for (const Slot& slot : slots) {
    py::object value;
    if (slot.kind == 0) value = py::int_(slot.i);
    if (slot.kind == 1) value = py::float_(static_cast<double>(slot.f));
    if (slot.kind == 2) value = py::str(slot.c.substr(0, slot.c.find_last_not_of(' ') + 1));
    rows.append(py::make_tuple(slot.group, slot.name, value));
  }
  return rows;
}

}  // namespace

}  // namespace kosa::python

PYBIND11_MODULE(_kosa, m) {
  namespace py = pybind11;
  using namespace kosa::python;
  m.doc() = "The kosa model's own code, for the package kosa.";
  // Runs in several threads each plan their transforms; FFTW's planner
  // takes its lock for them from here on.
  fftwf_make_planner_thread_safe();

  m.def("version", [] { return std::string(kosa::version()); });
  m.def("run", &run, py::arg("namelist"), py::arg("namelist_name"), py::arg("on_output"), py::arg("directory"),
        py::arg("netcdf"), py::arg("netcdf_compress"), py::arg("write_restart"), py::arg("restart_from"),
        py::arg("poll_signals"), py::arg("cancel") = nullptr);
  py::class_<Cancel, std::shared_ptr<Cancel>>(m, "Cancel", "Ends a run in another thread at its next step boundary.")
      .def(py::init<>())
      .def("set", [](Cancel& c) { c.requested.store(true); })
      .def("is_set", [](const Cancel& c) { return c.requested.load(); });
  m.def("namelist_defaults", &namelist_defaults);
  m.def("read_namelist", &read_namelist, py::arg("text"), py::arg("name"), py::arg("defaults"));
}
