// The parameter table as a reference: `kosa --parameters` (JSON) and
// `kosa --parameters=markdown` (the README's parameter reference).
#pragma once

#include <string>

#include "state/parameter.h"

namespace kosa {

// A list of objects, one per row in reading order, each with the members
// group, name, type ("integer", "real", "character" or "choice"), default
// (a number or a text), unit, meaning and range; one object per line.
std::string parameters_json();

// The same as a Markdown table with the columns Group, Name, Type, Default,
// Unit, Meaning and Range.
std::string parameters_markdown();

// What a row's range allows, in words.
std::string range_description(const Parameter& p);

}  // namespace kosa
