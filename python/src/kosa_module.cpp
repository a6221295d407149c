// _kosa: the model's own code for the Python package kosa.
//
//   run(namelist, ...)      a run as the command line makes it, in memory or
//                           with files, its output times handed to a callable
//   parameter_rows()        the parameter table: every namelist variable with its
//                           type, default, unit, meaning, range and whether its
//                           group may be left out of a namelist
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

#include "control/configuration.h"
#include "control/embedded_run.h"
#include "control/make_model_state.h"
#include "control/parameter_reference.h"
#include "control/parameter_table.h"
#include "control/version.h"
#include "io/namelist.h"
#include "output/netcdf_output.h"
#include "python_observer.h"
#include "state/forcing_case.h"
#include "state/model_state.h"

namespace kosa::python {

namespace {

// A text of the namelist as Python's str: its bytes as Latin-1 characters,
// one each, as the package reads and writes namelist files.
py::str latin1(const std::string& bytes) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeLatin1(bytes.data(), static_cast<py::ssize_t>(bytes.size()), nullptr));
}

py::object value_object(const std::variant<int, float, std::string>& value) {
  if (const int* i = std::get_if<int>(&value)) return py::int_(*i);
  if (const float* f = std::get_if<float>(&value)) return py::float_(static_cast<double>(*f));
  return latin1(std::get<std::string>(value));
}

// What a run's outcome says, for the package to turn into a result or an exception.
py::dict outcome_dict(const EmbeddedOutcome& o) {
  py::dict d;
  d["status"] = std::string(status_name(o.outcome.status));
  // The model's texts are bytes (a case name's included): one character each.
  d["text"] = latin1(o.outcome.text);
  d["fatal"] = o.outcome.fatal;
  d["refused"] = o.refused;
  d["exit_status"] = o.outcome.exit_status();
  d["console"] = py::bytes(o.console);
  d["warnings"] = py::bytes(o.warnings);
  d["metadata"] = latin1(o.metadata);
  return d;
}

py::dict run(const std::string& namelist, const std::string& namelist_name, py::object on_output,
             const std::string& directory, bool netcdf, bool netcdf_compress, bool write_restart,
             const std::string& restart_from, int threads, bool poll_signals, std::shared_ptr<Cancel> cancel) {
  EmbeddedRun r;
  r.namelist = namelist;
  r.namelist_name = namelist_name;
  r.directory = directory;
  r.options.netcdf = netcdf;
  r.options.netcdf_compress = netcdf_compress;
  r.options.write_restart = write_restart;
  r.options.restart_path = restart_from;
  r.options.threads = threads;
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

py::object default_object(const ParameterDefault& value) {
  if (const int* i = std::get_if<int>(&value)) return py::int_(*i);
  if (const float* f = std::get_if<float>(&value)) return py::float_(static_cast<double>(*f));
  return latin1(std::string(std::get<std::string_view>(value)));
}

// Every row of the parameter table in reading order: group, name, type,
// default, unit, meaning, range (in words) and a choice's values.
py::list parameter_rows() {
  py::list rows;
  for (const ParameterGroup& g : parameter_groups()) {
    for (const Parameter& p : g.parameters) {
      py::dict row;
      row["group"] = std::string(g.name);
      row["name"] = std::string(p.name);
      row["type"] = std::string(parameter_type_name(p.type));
      row["default"] = default_object(p.default_value);
      row["unit"] = std::string(p.unit);
      row["meaning"] = std::string(p.meaning);
      row["range"] = range_description(p);
      py::list choices;
      for (std::string_view c : p.choices) choices.append(std::string(c));
      row["choices"] = choices;
      row["group_may_be_absent"] = g.may_be_absent;
      if (g.forcing_case != nullptr && &p == g.parameters.data()) {
        py::list on;  // the values of a case's switch that turn the case on
        for (int value = 1; value <= g.forcing_case->highest_switch; ++value) on.append(value);
        row["switch_on"] = on;
      }
      rows.append(row);
    }
  }
  return rows;
}

// The length a choice's text is read into, as the configuration reads it.
constexpr std::size_t kChoiceLength = 80;

// The values a namelist text gives its variables, every group read by the
// model's namelist reader into the defaults of the parameter table, in
// reading order: (group, name, value), a choice as the text read; a group
// that may be absent and is gives no rows.  Nothing is checked beyond the
// syntax: the run's configuration does that.  Raises ValueError with the
// reader's message for a fault, or for a group that is missing (and may not
// be) or out of order.
py::list read_namelist(const std::string& text, const std::string& name) {
  std::unique_ptr<ModelState> state = make_model_state();
  ModelState& s = *state;
  ConfigLocals locals = store_defaults(s);
  std::istringstream input(text);
  io::NamelistReader reader(input);
  py::list rows;
  for (const ParameterGroup& g : parameter_groups()) {
    std::vector<std::string> choice_texts;
    choice_texts.reserve(g.parameters.size());
    std::vector<io::NamelistVariable> variables;
    for (const Parameter& p : g.parameters) {
      if (p.type == ParameterType::choice) {
        std::string& chosen = choice_texts.emplace_back(std::get<std::string>(current_value(p, s, locals)));
        chosen.resize(kChoiceLength, ' ');
        variables.push_back({p.name, &chosen});
      } else {
        std::visit([&](auto* target) { variables.push_back({p.name, target}); }, p.target(s, locals));
      }
    }
    const std::string group(g.name);
    bool read = false;
    try {
      read = reader.read_group(g.name, variables) == io::GroupOutcome::read;
    } catch (const io::NamelistError& e) {
      throw py::value_error("error reading namelist group " + group + " from " + name + "\n" + e.what());
    }
    // A group added after the model's first ones may be missing: its defaults stand.
    if (!read && g.may_be_absent) continue;
    if (!read) {
      throw py::value_error("namelist group " + group + " not found in " + name +
                            " (every group is needed, in its order)");
    }
    std::size_t next_choice = 0;
    for (const Parameter& p : g.parameters) {
      py::object value;
      if (p.type == ParameterType::choice) {
        const std::string& chosen = choice_texts[next_choice++];
        value = latin1(chosen.substr(0, chosen.find_last_not_of(' ') + 1));
      } else {
        value = value_object(current_value(p, s, locals));
      }
      rows.append(py::make_tuple(group, std::string(p.name), value));
    }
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
        py::arg("threads"), py::arg("poll_signals"), py::arg("cancel") = nullptr);
  m.def(
      "thread_count", [](const std::string& text) { return kosa::thread_count(text); },
      "The threads a text (--threads, KOSA_THREADS) asks for, or 0 when it is no valid count.");
  py::class_<Cancel, std::shared_ptr<Cancel>>(m, "Cancel", "Ends a run in another thread at its next step boundary.")
      .def(py::init<>())
      .def("set", [](Cancel& c) { c.requested.store(true); })
      .def("is_set", [](const Cancel& c) { return c.requested.load(); });
  m.def("parameter_rows", &parameter_rows);
  m.def("run_attribute_name", &kosa::run_attribute_name, py::arg("group"), py::arg("name"),
        "The NetCDF global attribute of a namelist variable, as the model's files name it.");
  m.def(
      "coordinate_attributes",
      [](const std::string& name) {
        py::dict attributes;
        for (const kosa::CoordinateAttribute& a : kosa::coordinate_attributes(name)) attributes[a.name] = a.value;
        return attributes;
      },
      py::arg("name"),
      "The attributes of the coordinate variable time, z or x, as the model's NetCDF files have them.");
  m.def("read_namelist", &read_namelist, py::arg("text"), py::arg("name"));
}
