// The parameter table: every namelist group in reading order, each with its
// rows (state/parameter.h says how to add a variable).  The general groups'
// rows are in parameter_table.cpp, each case's in the case's own file.
#pragma once

#include <span>
#include <string_view>

#include "state/model_state.h"

namespace kosa {

struct ForcingCase;

struct ParameterGroup {
  std::string_view name;
  std::span<const Parameter> parameters;
  bool confirmed = true;  // "Namelist <name> sucessfully read." once it is read and checked
  // Checks of the group that come before its rows' ranges, and what is done
  // with it after them, before it is confirmed; either may be nullptr.
  void (*check_first)(const ModelState&) = nullptr;
  void (*after_checks)(ModelState&, ConfigLocals&) = nullptr;
  const ForcingCase* forcing_case = nullptr;  // the case whose group it is; nullptr for a general group
  // A group that a namelist may leave out, its defaults standing: only after
  // every group that must be there, since the search for a missing group
  // reads the rest of the input.
  bool may_be_absent = false;
};

// Every group in reading order: experiment, grid_run, the three other
// general ones, then one per case in the order of forcing_cases().
std::span<const ParameterGroup> parameter_groups();

// The row of `name` in group `group`, or nullptr.
const Parameter* find_parameter(std::string_view group, std::string_view name);

}  // namespace kosa
