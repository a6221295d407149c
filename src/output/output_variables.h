// The fields of an output time, in the order the data file holds them, with
// what a self-describing file says about each.
#pragma once

#include <vector>

#include "state/model_state.h"

namespace kosa {

struct OutputVariable {
  const char* name;           // as in the control file
  const char* long_name;      // the control file's description
  const char* units;          // UDUNITS text
  const char* standard_name;  // CF standard name, empty when CF has none
  const char* staggering;     // where the model keeps the field and how it reaches the cell centres
};

// The fields written at each output time under the run's switches, in file order.
std::vector<OutputVariable> output_variables(const ModelState& s);

}  // namespace kosa
