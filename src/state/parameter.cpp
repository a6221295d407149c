// The rows of the parameter table: their defaults, values and echo lines.
#include "state/parameter.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "io/json_text.h"
#include "io/print.h"
#include "state/model_state.h"

namespace kosa {

namespace {

// Strips blanks only, not tabs or other white space; a text that is all blanks gives an empty
// view. The result points into the argument, so it must not outlive or survive a change of that
// string.
std::string_view trimmed(const std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string_view() : std::string_view(text).substr(0, end + 1);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t n = 0; n < a.size(); ++n) {
    if (lower(a[n]) != lower(b[n])) return false;
  }
  return true;
}

// A row's target only takes the address of its value: reading the value
// through it leaves the locals as they are.
ParameterTarget target_of(const Parameter& p, ModelState& s, const ConfigLocals& locals) {
  return p.target(s, const_cast<ConfigLocals&>(locals));
}

// The default of a choice is kept as text and looked up here, so reordering a row's choices
// changes the stored index but not which value is the default.
int default_choice(const Parameter& p) { return choice_index(p, std::get<std::string_view>(p.default_value)); }

}  // namespace

std::string_view parameter_type_name(ParameterType type) {
  switch (type) {
    case ParameterType::integer:
      return "integer";
    case ParameterType::real:
      return "real";
    case ParameterType::character:
      return "character";
    case ParameterType::choice:
      return "choice";
  }
  return "";
}

// The row's type selects which alternative of both variants is read, so target and default must
// agree with it: std::get throws std::bad_variant_access on a mismatch. A choice pairs an int
// target with a text default.
void store_default(const Parameter& p, ModelState& s, ConfigLocals& locals) {
  const ParameterTarget target = p.target(s, locals);
  switch (p.type) {
    case ParameterType::integer:
      *std::get<int*>(target) = std::get<int>(p.default_value);
      break;
    case ParameterType::real:
      *std::get<float*>(target) = std::get<float>(p.default_value);
      break;
    case ParameterType::character: {
      std::string& text = *std::get<std::string*>(target);
      text = std::get<std::string_view>(p.default_value);
      // Pads with blanks to the row's fixed length, or cuts a longer default: with length 8, 'abc'
      // is stored as 'abc' and five blanks.
      text.resize(static_cast<std::size_t>(p.length), ' ');
      break;
    }
    case ParameterType::choice:
      *std::get<int*>(target) = default_choice(p);
      break;
  }
}

ParameterValue current_value(const Parameter& p, ModelState& s, const ConfigLocals& locals) {
  const ParameterTarget target = target_of(p, s, locals);
  switch (p.type) {
    case ParameterType::integer:
      return *std::get<int*>(target);
    case ParameterType::real:
      return *std::get<float*>(target);
    case ParameterType::character:
      // Copied into a string of its own, because the trimmed view still refers to the target's
      // text.
      return std::string(trimmed(*std::get<std::string*>(target)));
    case ParameterType::choice:
      // The span does not check its index, so the target must already hold a valid one, from 0 to
      // the number of choices less 1.
      return std::string(p.choices[static_cast<std::size_t>(*std::get<int*>(target))]);
  }
  return 0;
}

bool differs_from_default(const Parameter& p, ModelState& s, const ConfigLocals& locals) {
  const ParameterTarget target = target_of(p, s, locals);
  switch (p.type) {
    case ParameterType::integer:
      return *std::get<int*>(target) != std::get<int>(p.default_value);
    case ParameterType::real:
      // Comparing bits makes -0.0 differ from 0.0, and lets a NaN equal a NaN of the same bits,
      // which != would report as changed.
      return std::bit_cast<std::uint32_t>(*std::get<float*>(target)) !=
             std::bit_cast<std::uint32_t>(std::get<float>(p.default_value));
    case ParameterType::character:
      // Only the stored text carries padding, so only that side is trimmed; the default must be
      // written without trailing blanks.
      return trimmed(*std::get<std::string*>(target)) != std::get<std::string_view>(p.default_value);
    case ParameterType::choice:
      return *std::get<int*>(target) != default_choice(p);
  }
  return false;
}

int choice_index(const Parameter& p, std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  for (std::size_t n = 0; n < p.choices.size(); ++n) {
    if (same_ignoring_case(text, p.choices[n])) return static_cast<int>(n);
  }
  return -1;
}

std::string choice_list(const Parameter& p) {
  std::string list;
  for (std::size_t n = 0; n < p.choices.size(); ++n) {
    // With three choices, n = 1 is preceded by a comma and n = 2, the last, by 'or'; a single
    // choice gets no separator.
    if (n > 0) list += n + 1 == p.choices.size() ? " or " : ", ";
    list += "'";
    list += p.choices[n];
    list += "'";
  }
  return list;
}

std::string bound_text(float x) {
  // The magnitude test keeps the cast to int within range and sends infinities on to the JSON
  // writer; a NaN fails the first comparison. So 90 becomes '90', while -0.5 and 1e10 take the
  // path below.
  if (x == std::trunc(x) && std::fabs(x) < 1.0e7f) return std::to_string(static_cast<int>(x));
  std::string text;
  io::append_json_number(text, x);
  return text;
}

void echo_changed(ModelState& s, const ConfigLocals& locals, std::span<const Parameter> rows, std::string_view indent) {
  for (const Parameter& p : rows) {
    if (p.echo != Echo::when_changed || !differs_from_default(p, s, locals)) continue;
    std::string lead(indent);
    for (const char c : p.name) lead += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    lead += " = ";
    std::string trail = " ";
    trail += p.meaning;
    if (!p.unit.empty()) {
      trail += " (";
      trail += p.unit;
      trail += ")";
    }
    // A choice arrives here as its name, not its index, and so prints through the string branch
    // like a character value.
    const ParameterValue value = current_value(p, s, locals);
    if (const int* i = std::get_if<int>(&value)) {
      print(s, lead, *i, trail);
    } else if (const float* f = std::get_if<float>(&value)) {
      print(s, lead, *f, trail);
    } else {
      print(s, lead, std::get<std::string>(value), trail);
    }
  }
}

}  // namespace kosa
