// The fields of an output time, in the order the data file holds them: the
// control file's line for each, and what a self-describing file says about it.
#pragma once

#include <string>
#include <vector>

#include "state/model_state.h"

namespace kosa {

struct OutputVariable {
  const char* lead;           // the control-file line before the level count
  const char* trail;          // and after it
  const char* units;          // UDUNITS text
  const char* standard_name;  // CF standard name, empty when CF has none
  const char* staggering;     // where the model keeps the field and how it reaches the cell centres
  std::string name;           // as in the control file: the lead without its blanks
  std::string long_name;      // the control file's description: the trail after its "00"
};

// The fields written at each output time under the run's switches, in file order.
std::vector<OutputVariable> output_variables(const ModelState& s);

}  // namespace kosa
