// The parameter table written out as JSON and as Markdown.
#include "control/parameter_reference.h"

#include <string_view>

#include "control/parameter_table.h"
#include "io/json_text.h"
#include "state/forcing_case.h"

namespace kosa {

namespace {

// The default as JSON: a number, or a quoted text.
std::string default_json(const Parameter& p) {
  std::string text;
  if (const int* i = std::get_if<int>(&p.default_value)) {
    io::append_json_number(text, *i);
  } else if (const float* f = std::get_if<float>(&p.default_value)) {
    io::append_json_number(text, *f);
  } else {
    io::append_json_string(text, std::get<std::string_view>(p.default_value));
  }
  return text;
}

// The default as a namelist writes it: a number, or a text in quotes.
std::string default_namelist(const Parameter& p) {
  if (const auto* text = std::get_if<std::string_view>(&p.default_value)) return "'" + std::string(*text) + "'";
  return default_json(p);
}

// The member of a case's switch that lists the values turning the case on:
// 1 up to its highest switch value.
std::string switch_on_json(const ForcingCase& c) {
  std::string text = ", \"switch_on\": [";
  for (int value = 1; value <= c.highest_switch; ++value) {
    if (value > 1) text += ", ";
    io::append_json_number(text, value);
  }
  return text + "]";
}

// A table cell: "|" would end it, a line end would end the row.
std::string cell(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '|') {
      out += "\\|";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string range_description(const Parameter& p) {
  if (!p.range_text.empty()) return std::string(p.range_text);
  if (p.type == ParameterType::choice) return choice_list(p);
  using Kind = ParameterRange::Kind;
  switch (p.range.kind) {
    case Kind::none:
      return p.type == ParameterType::integer ? "any integer" : "any finite number";
    case Kind::at_least:
      return ">= " + std::to_string(static_cast<int>(p.range.low));
    case Kind::positive:
      return "> 0, finite";
    case Kind::finite:
      return "any finite number";
    case Kind::above:
      return "> " + bound_text(p.range.low) + ", finite";
    case Kind::between:
      return bound_text(p.range.low) + " to " + bound_text(p.range.high);
  }
  return "";
}

std::string parameters_json(std::span<const ParameterGroup> groups) {
  std::string out = "[";
  bool first = true;
  for (const ParameterGroup& group : groups) {
    for (const Parameter& p : group.parameters) {
      out += first ? "\n  {\"group\": " : ",\n  {\"group\": ";
      first = false;
      io::append_json_string(out, group.name);
      out += ", \"name\": ";
      io::append_json_string(out, p.name);
      out += ", \"type\": ";
      io::append_json_string(out, parameter_type_name(p.type));
      out += ", \"default\": " + default_json(p) + ", \"unit\": ";
      io::append_json_string(out, p.unit);
      out += ", \"meaning\": ";
      io::append_json_string(out, p.meaning);
      out += ", \"range\": ";
      io::append_json_string(out, range_description(p));
      if (group.forcing_case != nullptr && &p == group.parameters.data()) out += switch_on_json(*group.forcing_case);
      out += "}";
    }
  }
  out += "\n]\n";
  return out;
}

std::string parameters_markdown(std::span<const ParameterGroup> groups) {
  std::string out =
      "| Group | Name | Type | Default | Unit | Meaning | Range |\n"
      "|---|---|---|---|---|---|---|\n";
  for (const ParameterGroup& group : groups) {
    for (const Parameter& p : group.parameters) {
      out += "| `" + std::string(group.name) + "` | `" + std::string(p.name) + "` | " +
             std::string(parameter_type_name(p.type)) + " | " + cell(default_namelist(p)) + " | " + cell(p.unit) +
             " | " + cell(p.meaning) + " | " + cell(range_description(p)) + " |\n";
    }
  }
  return out;
}

}  // namespace kosa
