// The run metadata file: rendering and the atomic rewrite.
#include "output/run_metadata.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "io/json_text.h"
#include "io/output_file.h"
#include "io/stop.h"
#include "output/output_variables.h"
#include "state/forcing_case.h"

namespace kosa {

namespace {

using io::append_json_number;
using io::append_json_string;

void append_key(std::string& out, std::string_view indent, std::string_view key) {
  out += indent;
  append_json_string(out, key);
  out += ": ";
}

void append_value(std::string& out, const std::variant<int, float, std::string>& value) {
  if (const int* i = std::get_if<int>(&value)) {
    append_json_number(out, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    append_json_number(out, *f);
  } else {
    append_json_string(out, std::get<std::string>(value));
  }
}

// "namelist": { "<group>": { "<var>": {"value": v, "unit": "u"}, ... }, ... }
void append_namelist(std::string& out, const NamelistRecord& record) {
  out += "  \"namelist\": {";
  std::string_view group;
  bool first_group = true, first_variable = true;
  for (const NamelistValue& e : record.values) {
    if (e.group != group) {
      if (!first_group) out += "\n    }";
      out += first_group ? "\n" : ",\n";
      append_key(out, "    ", e.group);
      out += "{";
      group = e.group;
      first_group = false;
      first_variable = true;
    }
    out += first_variable ? "\n" : ",\n";
    first_variable = false;
    append_key(out, "      ", e.name);
    out += "{\"value\": ";
    append_value(out, e.value);
    out += ", \"unit\": ";
    append_json_string(out, e.parameter != nullptr ? e.parameter->unit : std::string_view());
    out += "}";
  }
  if (!first_group) out += "\n    }";
  out += "\n  },\n";
}

void append_derived(std::string& out, const ModelState& s) {
  const RunRecord& r = s.record;
  auto number = [&out](std::string_view key, auto value) {
    out += ",\n";
    append_key(out, "    ", key);
    append_json_number(out, value);
  };
  out += "  \"derived\": {\n";
  append_key(out, "    ", "steps");
  append_json_number(out, r.steps);
  number("steps_per_output", r.steps_per_output);
  number("output_interval", static_cast<float>(r.steps_per_output) * s.grids.dt);
  out += ",\n";
  append_key(out, "    ", "dynamics");
  append_json_string(out, s.comp.ianelastic == 1 ? "anelastic" : "compressible");
  number("linear", s.model.linear);
  number("ipressure", s.blktr.ipressure);
  number("ivflag", s.vwind.ivflag);
  number("fcor", s.rotate.fcor);
  number("psurf_pa", s.base.psurf);
  // Each case that is on gives its name and the values derived from it.
  CaseMetadata cases;
  for (const ForcingCase* c : s.cases) {
    if (c->metadata != nullptr) c->metadata(s, cases);
  }
  out += ",\n";
  append_key(out, "    ", "cases");
  out += "[";
  for (std::size_t n = 0; n < cases.names().size(); ++n) {
    if (n > 0) out += ", ";
    append_json_string(out, cases.names()[n]);
  }
  out += "]";
  for (const auto& [key, value] : cases.values()) std::visit([&](auto v) { number(key, v); }, value);
  out += "\n  },\n";
}

// The list grows by one time per output time and is never rendered anew: a
// run with many output times would otherwise spend its time in it.
void append_output_times(std::string& out, const RunRecord& r) {
  out += "  \"output_times\": [";
  out += r.times_text;
  out += "],\n";
}

// The variables do not change during a run: their text is made once.
void append_variables(std::string& out, ModelState& s) {
  std::string& text = s.record.variables_text;
  if (text.empty()) {
    const std::vector<OutputVariable> variables = output_variables(s);
    text = "  \"variables\": [";
    for (std::size_t n = 0; n < variables.size(); ++n) {
      text += n == 0 ? "\n    {\"name\": " : ",\n    {\"name\": ";
      append_json_string(text, variables[n].name);
      text += ", \"units\": ";
      append_json_string(text, variables[n].units);
      text += ", \"long_name\": ";
      append_json_string(text, variables[n].long_name);
      text += "}";
    }
    text += "\n  ],\n";
  }
  out += text;
}

std::string trimmed(const std::string& padded) { return padded.substr(0, padded.find_last_not_of(' ') + 1); }

// Writes `text` to `temp` and renames it to `path`.
void write_atomically(const std::string& path, const std::string& temp, const std::string& text) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail_io("create", temp, errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      fail_io("write", temp, e);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    fail_io("write", temp, e);
  }
  if (const int e = io::replace_file(temp, path); e != 0) {
    ::unlink(temp.c_str());
    fail_io("rename to " + path, temp, e);
  }
}

void write_file(ModelState& s, RunStatus status, std::string_view stop_text) {
  const std::string& text = render_run_metadata(s, status, stop_text);
  write_atomically(s.record.path, s.record.temp_path, text);
}

}  // namespace

std::string_view status_name(RunStatus status) {
  switch (status) {
    case RunStatus::running:
      return "running";
    case RunStatus::completed:
      return "completed";
    case RunStatus::stopped:
      return "stopped";
    case RunStatus::blown_up:
      return "blown_up";
    case RunStatus::interrupted:
      return "interrupted";
  }
  return "stopped";
}

std::string metadata_file_name(const ModelState& s) {
  std::string name = trimmed(s.grads.ctlfile);
  if (name.ends_with(".ctl")) name.resize(name.size() - 4);
  return name + ".json";
}

const std::string& render_run_metadata(ModelState& s, RunStatus status, std::string_view stop_text) {
  std::string& out = s.record.text;
  out.clear();
  out += "{\n  \"program\": \"kosa\",\n  \"version\": ";
  append_json_string(out, s.record.version);
  out += ",\n  \"casename\": ";
  const std::vector<NamelistValue>& read = s.namelist_record.values;
  const NamelistValue* casename = read.empty() ? nullptr : &read.front();
  if (casename != nullptr && std::holds_alternative<std::string>(casename->value)) {
    append_json_string(out, std::get<std::string>(casename->value));
  } else {
    append_json_string(out, "");
  }
  out += ",\n  \"status\": ";
  append_json_string(out, status_name(status));
  if (status != RunStatus::running && status != RunStatus::completed) {
    out += ",\n  \"stop_text\": ";
    append_json_string(out, stop_text);
  }
  out += ",\n";
  append_namelist(out, s.namelist_record);
  append_derived(out, s);
  append_output_times(out, s.record);
  append_variables(out, s);
  out += "  \"files\": {\"ctl\": ";
  append_json_string(out, trimmed(s.grads.ctlfile));
  out += ", \"dat\": ";
  append_json_string(out, trimmed(s.grads.datfile));
  out += "}\n}\n";
  return out;
}

void record_output_time(ModelState& s, int nplot, int steps, std::string_view version) {
  RunRecord& r = s.record;
  if (r.output_times.empty()) {
    // Everything that grows is sized here once, so the output times of the
    // loop allocate nothing.
    r.version = std::string(version);
    r.steps = steps;
    r.steps_per_output = nplot;
    r.path = run_file_path(s, metadata_file_name(s));
    r.temp_path = r.path + ".tmp";
    const std::size_t outputs = nplot > 0 ? static_cast<std::size_t>(steps / nplot) + 2 : 2;
    r.output_times.reserve(outputs);
    r.times_text.reserve(20 * outputs);
    r.text.reserve(16384 + 20 * outputs);
  }
  r.output_times.push_back(s.grids.time);
  if (r.output_times.size() > 1) r.times_text += ", ";
  append_json_number(r.times_text, s.grids.time);
  if (s.units.files) write_file(s, RunStatus::running, {});
}

void finish_run_metadata(ModelState& s, RunStatus status, std::string_view stop_text) {
  if (s.record.output_times.empty() || !s.units.files) return;
  write_file(s, status, stop_text);
}

}  // namespace kosa
