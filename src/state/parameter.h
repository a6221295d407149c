// One namelist variable as a row of the parameter table.
//
// Every namelist variable is declared once, as one row: its name, type,
// default, unit, meaning, allowed range and the member that holds it.  The
// reader's bindings, the defaults, the refusals, the run metadata, the NetCDF
// attributes, `kosa --parameters` and the README's parameter reference are
// all made from the rows (control/parameter_table.h gathers the groups).
//
// How to add a namelist variable:
//   1. Add one row to its group, at the place it is read in: the rows of the
//      five general groups are in control/parameter_table.cpp, the rows of a
//      case's group in the case's own file (forcing/<case>.cpp).
//   2. Give it `echo = Echo::when_changed`: the parameter echo then shows it
//      only when the namelist sets it to another value than its default, so
//      that a namelist without it prints what it always did.  Its line is
//      "<NAME> = <value> <meaning> (<unit>)", at the end of the general part
//      or of its case's block.
//   3. A text with a fixed set of values is a `choice`: list the values in
//      `choices`, give the default as one of them, and let the target be an
//      int, which holds the index of the value read.  A value that is not in
//      the list is refused with the list.  A choice's values compare without
//      regard to letter case, like the names of the namelist.
//   4. Paste `kosa --parameters=markdown` into the README's parameter
//      reference (a test holds the two together).
// Nothing else needs to change for the variable to be read, defaulted,
// refused, recorded in the metadata and the NetCDF files and documented.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kosa {

struct ModelState;

// Values of the configuration that are read and echoed but not kept as read.
struct ConfigLocals {
  std::string casename;           // 80 positions, blank-padded; names the files
  float bvpbl, bvtropo, bvstrat;  // Brunt-Vaisala frequencies, 1/s
  float s_hwavel, s_vwavel;       // streamfunction wavelengths, m
};

enum class ParameterType { integer, real, character, choice };

// "integer", "real", "character" or "choice", as the parameter reference and
// the Python module name a row's type; "" for no type of these.
std::string_view parameter_type_name(ParameterType type);

// Where a row's value lives: an integer (also a choice's index), a real, or
// a character variable of the row's fixed length.
using ParameterTarget = std::variant<int*, float*, std::string*>;
using ParameterDefault = std::variant<int, float, std::string_view>;

// What a value must satisfy; a value outside is refused with a stop text.
// Every real is first refused when it is not a finite number ("<name> must be
// a finite number"), except for the kinds positive and finite, whose own
// refusal says so.
struct ParameterRange {
  enum class Kind {
    none,      // any value of the type
    at_least,  // an integer not below `low`: "<name> must be at least <low>"
    positive,  // a real above 0 and finite: "<name> must be positive and finite"
    finite,    // a real that is finite: "<name> must be finite"
    above,     // a real above `low`
    between,   // a real from `low` to `high`, both included
  };
  Kind kind = Kind::none;
  float low = 0.0f, high = 0.0f;
  std::string_view refusal = {};                 // the stop text, where it is not the usual one
  bool (*applies)(const ModelState&) = nullptr;  // checked only when this holds; nullptr: always
};

enum class Echo {
  specified,     // the echo's own line shows it (or, as for casename, nothing does)
  when_changed,  // a line of its own, only when its value is not the default
};

struct Parameter {
  std::string_view name;  // lower case, as the namelist writes it
  ParameterType type;
  ParameterDefault default_value;  // int, float, or text (character, choice)
  std::string_view unit;           // UDUNITS text; empty for switches, counts and grid indices
  std::string_view meaning;
  ParameterTarget (*target)(ModelState&, ConfigLocals&);
  ParameterRange range = {};
  std::span<const std::string_view> choices = {};  // a choice's values, in the order of their indices
  Echo echo = Echo::specified;
  std::string_view range_text = {};  // what --parameters says of the range, where the kind does not say it all
  int length = 0;                    // a character variable's fixed length
};

// The targets of rows: member `Member` of block `Block` of the state
// (in_state<&ModelState::grids, &Grids::dx>), or a value of ConfigLocals.
template <auto Block, auto Member>
ParameterTarget in_state(ModelState& s, ConfigLocals&) {
  return &(s.*Block.*Member);
}
template <auto Member>
ParameterTarget in_locals(ModelState&, ConfigLocals& locals) {
  return &(locals.*Member);
}

// The value of a row as the run holds it: an int, a float or a text (a
// character value without its trailing blanks, a choice by its name).
using ParameterValue = std::variant<int, float, std::string>;

// Gives the row's target its default.
void store_default(const Parameter& p, ModelState& s, ConfigLocals& locals);

// The row's current value.
ParameterValue current_value(const Parameter& p, ModelState& s, const ConfigLocals& locals);

// Whether the row's current value is another than its default (reals by their bits).
bool differs_from_default(const Parameter& p, ModelState& s, const ConfigLocals& locals);

// The index of `text` (trailing blanks ignored, letter case too) among a
// choice's values, or -1.
int choice_index(const Parameter& p, std::string_view text);

// "'a', 'b' or 'c'": a choice's values as a refusal and the reference list them.
std::string choice_list(const Parameter& p);

// A bound of a range as refusals and the reference write it: 90, -0.5, 1e+10.
std::string bound_text(float x);

// The echo lines of the rows shown only when changed, each as
// `indent` + "<NAME> = " <value> " <meaning> (<unit>)".
void echo_changed(ModelState& s, const ConfigLocals& locals, std::span<const Parameter> rows, std::string_view indent);

}  // namespace kosa
