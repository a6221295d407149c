// readnl: the run configuration from the namelist groups of the parameter table.
#include "control/readnl.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "control/configuration.h"
#include "control/configuration_warnings.h"
#include "control/parameter_table.h"
#include "control/scheme_checks.h"
#include "forcing/case_list.h"
#include "io/console.h"
#include "io/namelist.h"
#include "io/print.h"
#include "io/stop.h"
#include "io/text_format.h"

namespace kosa {

namespace {

using io::NamelistVariable;

// A choice is read as text of this length, then looked up among its values.
constexpr std::size_t kChoiceLength = 80;

// The reader's variables of a group, bound to the rows' targets; a choice is
// read into its text in `choice_texts`, which starts as its current value.
std::vector<NamelistVariable> bindings(ModelState& s, ConfigLocals& locals, const ParameterGroup& group,
                                       std::vector<std::string>& choice_texts) {
  std::vector<NamelistVariable> variables;
  choice_texts.clear();
  choice_texts.reserve(group.parameters.size());
  for (const Parameter& p : group.parameters) {
    const ParameterTarget target = p.target(s, locals);
    if (p.type == ParameterType::choice) {
      std::string& text = choice_texts.emplace_back(std::get<std::string>(current_value(p, s, locals)));
      text.resize(kChoiceLength, ' ');
      variables.push_back({p.name, &text});
    } else {
      std::visit([&](auto* t) { variables.push_back({p.name, t}); }, target);
    }
  }
  return variables;
}

// Reads one group; the end of the input stops the run with the error block,
// unless the group may be absent (false: it was not read), a fault in the
// group ends it with the reader's diagnostic.
bool read_group(ModelState& s, io::NamelistReader& reader, const ParameterGroup& group,
                std::span<const NamelistVariable> variables) {
  io::GroupOutcome outcome;
  try {
    outcome = reader.read_group(group.name, variables);
  } catch (const io::NamelistError& e) {
    throw FatalError("error reading namelist group " + std::string(group.name) + " from " + s.units.input_name + "\n" +
                     e.what());
  }
  if (outcome == io::GroupOutcome::end_of_input && group.may_be_absent) return false;
  if (outcome == io::GroupOutcome::end_of_input) {
    print(s, " *********************************************** ");
    print(s, " THERE WAS AN ERROR READING THE INPUT NAMELIST.");
    print(s, " The model will not run.");
    print(s, " *********************************************** ");
    stop("error");
  }
  return true;
}

// The choices' texts as read become their indices; an unknown one is refused.
void take_choices(ModelState& s, ConfigLocals& locals, const ParameterGroup& group,
                  const std::vector<std::string>& choice_texts) {
  std::size_t next = 0;
  for (const Parameter& p : group.parameters) {
    if (p.type != ParameterType::choice) continue;
    const std::string& text = choice_texts[next++];
    const int index = choice_index(p, text);
    if (index < 0) {
      const std::size_t end = text.find_last_not_of(' ');
      stop(std::string(p.name) + " must be one of " + choice_list(p) + ", not '" +
           text.substr(0, end == std::string::npos ? 0 : end + 1) + "'");
    }
    *std::get<int*>(p.target(s, locals)) = index;
  }
}

// Every real must be a number: a NaN or an infinity turns the run's fields
// into NaN or makes no sense at all.  Reals whose range refuses them with a
// text of its own are left to it.
void check_finite(ModelState& s, ConfigLocals& locals, const ParameterGroup& group) {
  for (const Parameter& p : group.parameters) {
    if (p.type != ParameterType::real) continue;
    if (p.range.kind == ParameterRange::Kind::positive || p.range.kind == ParameterRange::Kind::finite) continue;
    if (!std::isfinite(*std::get<float*>(p.target(s, locals)))) stop(std::string(p.name) + " must be a finite number");
  }
}

std::string refusal(const Parameter& p, std::string usual) {
  return p.range.refusal.empty() ? std::string(p.name) + usual : std::string(p.range.refusal);
}

void check_ranges(ModelState& s, ConfigLocals& locals, const ParameterGroup& group) {
  using Kind = ParameterRange::Kind;
  for (const Parameter& p : group.parameters) {
    const ParameterRange& r = p.range;
    if (r.kind == Kind::none || (r.applies != nullptr && !r.applies(s))) continue;
    const ParameterTarget target = p.target(s, locals);
    if (r.kind == Kind::at_least) {
      if (static_cast<float>(*std::get<int*>(target)) < r.low) {
        stop(refusal(p, " must be at least " + io::free_int(static_cast<int>(r.low))));
      }
      continue;
    }
    const float x = *std::get<float*>(target);
    switch (r.kind) {
      case Kind::positive:
        if (!(x > 0.0f && std::isfinite(x))) stop(refusal(p, " must be positive and finite"));
        break;
      case Kind::finite:
        if (!std::isfinite(x)) stop(refusal(p, " must be finite"));
        break;
      case Kind::above:
        if (!(x > r.low)) stop(refusal(p, " must be above " + bound_text(r.low)));
        break;
      case Kind::between:
        if (!(x >= r.low && x <= r.high)) {
          stop(refusal(p, " must lie between " + bound_text(r.low) + " and " + bound_text(r.high)));
        }
        break;
      default:
        break;
    }
  }
}

// Keeps the values of a group as read, for the run's metadata, the NetCDF
// files and restarts.
void record_group(ModelState& s, ConfigLocals& locals, const ParameterGroup& group) {
  for (const Parameter& p : group.parameters) {
    s.namelist_record.values.push_back(
        NamelistValue{std::string(group.name), std::string(p.name), current_value(p, s, locals), &p});
  }
}

}  // namespace

void read_parameter_group(ModelState& s, io::NamelistReader& reader, const ParameterGroup& group,
                          ConfigLocals& locals) {
  std::vector<std::string> choice_texts;
  const std::vector<NamelistVariable> variables = bindings(s, locals, group, choice_texts);
  const bool read = read_group(s, reader, group, variables);
  take_choices(s, locals, group, choice_texts);
  if (group.check_first != nullptr) group.check_first(s);
  check_finite(s, locals, group);
  check_ranges(s, locals, group);
  record_group(s, locals, group);
  if (group.after_checks != nullptr) group.after_checks(s, locals);
  if (group.confirmed && read) s.units.console->record("Namelist " + std::string(group.name) + " sucessfully read.");
}

void readnl(ModelState& s) {
  ConfigLocals locals = store_defaults(s);
  io::NamelistReader reader(*s.units.input);
  s.namelist_record.values.clear();
  for (const ParameterGroup& group : parameter_groups()) read_parameter_group(s, reader, group, locals);

  finish_configuration(s, locals);
  check_schemes(s);

  // A run needs a case.  The switches are added in 64 bits: large values
  // entered by mistake must not wrap around to a sum of 0.
  std::int64_t switches = 0;
  for (const ForcingCase* c : s.cases) switches += c->switch_value(s);
  if (switches == 0) {
    print(s, " ***** NO CASE SPECIFIED IN NAMELIST ***** ");
    print(s, " Please activate a case. ");
    stop("no_case");
  }
  warn_about_configuration(s);
}

}  // namespace kosa
