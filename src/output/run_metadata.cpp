// The run metadata file: rendering and the atomic rewrite.
#include "output/run_metadata.h"

#include <algorithm>
#include <vector>

#include "io/json_text.h"
#include "io/output_path.h"
#include "io/staged_file.h"
#include "output/output_variables.h"
#include "state/case_files.h"
#include "state/forcing_case.h"

namespace kosa {

namespace {

using io::append_json_number;
using io::append_json_string;

// Writes no comma or line break before the key; the callers place them, since only they know
// whether another member came first.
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
  append_key(out, "    ", "memory_bytes");
  out += std::to_string(r.memory_bytes);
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
  // Not a structured binding: clang before 16 cannot capture one in the lambda.
  for (const auto& entry : cases.values()) {
    const auto& key = entry.first;
    std::visit([&](auto v) { number(key, v); }, entry.second);
  }
  out += "\n  },\n";
}

// The list grows by one time per output time and is never rendered anew: a
// run with many output times would otherwise spend its time in it.
void append_output_times(std::string& out, const RunRecord& r) {
  out += "  \"output_times\": [";
  // The text already holds its separators; record_output_time adds them as the times arrive.
  out += r.times_text;
  out += "],\n";
}

void append_variables_text(std::string& out, const ModelState& s) {
  const std::vector<OutputVariable> variables = output_variables(s);
  out += "  \"variables\": [";
  for (std::size_t n = 0; n < variables.size(); ++n) {
    out += n == 0 ? "\n    {\"name\": " : ",\n    {\"name\": ";
    append_json_string(out, variables[n].name);
    out += ", \"units\": ";
    append_json_string(out, variables[n].units);
    out += ", \"long_name\": ";
    append_json_string(out, variables[n].long_name);
    out += "}";
  }
  out += "\n  ],\n";
}

// The variables do not change during a run: their text is made once.
void append_variables(std::string& out, ModelState& s) {
  std::string& text = s.record.variables_text;
  if (text.empty()) append_variables_text(text, s);
  out += text;
}

// The first text and the last are synced; those between are renamed over the
// file unsynced (io/staged_file.h says why).
//
// The last text is written into room kept for it beside the file since the
// first output time: a run that fails on a full disk (or whose NetCDF file
// took what the cut of the data file gave back) still says how it ended,
// instead of leaving the file saying "running".
void write_file(ModelState& s, RunStatus status, std::string_view stop_text) {
  const std::string& text = render_run_metadata(s, status, stop_text);
  io::StagedFile& room = *s.units.metadata_room;
  if (status == RunStatus::running) {
    // Room for this text, a stop text and the output times written before the
    // next rewrite (a sixteenth of those listed), each at most 24 characters,
    // taken before the file says "running" with them.
    if (!room.staged()) room.create(s.record.target, s.record.path);
    room.reserve(text.size() + 4096 + 24 * (s.record.output_times.size() / 16 + 2));
    io::write_file_whole(s.record.target, s.record.path, text, s.record.times_in_file == 0);
  } else {
    if (room.staged()) {
      room.rewrite(text);
    } else {
      room.create(s.record.target, s.record.path);
      room.write(text);
    }
    room.commit();
    // The run's last word survives a crash of the machine.
    io::sync_directory_of(s.record.target);
  }
  s.record.times_in_file = s.record.output_times.size();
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
  // Reached only by a value outside the enumerators. With no default in the switch, compilers can
  // warn when a new status lacks a name.
  return "stopped";
}

std::string metadata_file_name(const ModelState& s) { return case_stem(s) + ".json"; }

namespace {

// "program" to "casename", and the "status": key whose value follows.
void append_head(std::string& out, const ModelState& s) {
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
}

void append_status(std::string& out, RunStatus status, std::string_view stop_text) {
  append_json_string(out, status_name(status));
  if (status != RunStatus::running && status != RunStatus::completed) {
    out += ",\n  \"stop_text\": ";
    append_json_string(out, stop_text);
  }
  out += ",\n";
}

// The restart a run continues from and the namelist as read: the same at
// every output time.  (The derived values are not: a case may move what it
// reports, as the cooling zone its columns.)
void append_run_description(std::string& out, const ModelState& s) {
  if (!s.record.continued_from.empty()) {
    // A continued run: the restart file, and the model time and step it starts from.
    out += "  \"continued_from\": {\"restart_file\": ";
    append_json_string(out, s.record.continued_from);
    out += ", \"time\": ";
    append_json_number(out, s.grads.first_time);
    out += ", \"step\": " + std::to_string(s.record.continued_from_step) + "},\n";
  }
  append_namelist(out, s.namelist_record);
}

void append_files(std::string& out, const ModelState& s) {
  out += "  \"files\": {\"ctl\": ";
  append_json_string(out, unpadded(s.grads.ctlfile));
  out += ", \"dat\": ";
  append_json_string(out, unpadded(s.grads.datfile));
  out += "}\n}\n";
}

}  // namespace

const std::string& render_run_metadata(ModelState& s, RunStatus status, std::string_view stop_text) {
  RunRecord& r = s.record;
  std::string& out = r.text;
  out.clear();
  if (r.head_text.empty()) {
    append_head(out, s);
  } else {
    out += r.head_text;
  }
  append_status(out, status, stop_text);
  if (r.description_text.empty()) {
    append_run_description(out, s);
  } else {
    out += r.description_text;
  }
  append_derived(out, s);
  append_output_times(out, r);
  append_variables(out, s);
  append_files(out, s);
  return out;
}

std::string run_metadata_from_scratch(const ModelState& s, RunStatus status, std::string_view stop_text) {
  std::string out;
  append_head(out, s);
  append_status(out, status, stop_text);
  append_run_description(out, s);
  append_derived(out, s);
  append_output_times(out, s.record);
  append_variables_text(out, s);
  append_files(out, s);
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
    r.target = io::resolve_output_path(r.path);
    const std::size_t outputs = nplot > 0 ? static_cast<std::size_t>(steps / nplot) + 2 : 2;
    r.output_times.reserve(outputs);
    r.times_text.reserve(20 * outputs);
    r.text.reserve(16384 + 20 * outputs);
    // What no output time changes is formatted once, here.
    append_head(r.head_text, s);
    append_run_description(r.description_text, s);
  }
  r.output_times.push_back(s.grids.time);
  if (r.output_times.size() > 1) r.times_text += ", ";
  append_json_number(r.times_text, s.grids.time);
  // Rewritten whole at every output time, the file would cost a run time
  // that grows with the square of its output times.  It is rewritten once
  // the times not yet in it reach a sixteenth of those that are: every time
  // for the first sixteen, and at a cost per output time that stays the same
  // however long the run.  The end of the run writes every time.
  const std::size_t behind = r.output_times.size() - r.times_in_file;
  if (s.units.files && behind >= std::max<std::size_t>(1, r.times_in_file / 16)) write_file(s, RunStatus::running, {});
}

void finish_run_metadata(ModelState& s, RunStatus status, std::string_view stop_text) {
  if (s.record.output_times.empty() || !s.units.files) return;
  write_file(s, status, stop_text);
}

}  // namespace kosa
