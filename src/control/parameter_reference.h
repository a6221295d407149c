// The parameter table as a reference: `kosa --parameters` (JSON) and
// `kosa --parameters=markdown` (the README's parameter reference).
#pragma once

#include <span>
#include <string>

#include "control/parameter_table.h"
#include "state/parameter.h"

namespace kosa {

// A list of objects, one per row in reading order, each with the members
// group, name, type ("integer", "real", "character" or "choice"), default
// (a number or a text), unit, meaning and range; one object per line.  The
// switch of a case (the first row of its group) has switch_on too: the
// values that turn the case on, so that a script knows which are.
std::string parameters_json(std::span<const ParameterGroup> groups = parameter_groups());

// The same as a Markdown table with the columns Group, Name, Type, Default,
// Unit, Meaning and Range; a "|" in a text is escaped, so that it stays in its cell.
std::string parameters_markdown(std::span<const ParameterGroup> groups = parameter_groups());

// What a row's range allows, in words.
std::string range_description(const Parameter& p);

}  // namespace kosa
