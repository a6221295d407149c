// What the rest of the program knows of a forcing case, kept with the case:
// its namelist group and its rows, its echo block and configured values, its
// start-up routine, its time factor of every step and the field it adds to
// every output time.  A new case is one new file with its entry plus a line
// in the list (forcing/case_list.cpp); the dynamics' own terms of a case stay
// in the step routines.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "state/model_state.h"

namespace kosa {

// The line that closes the echo's general part and every case block.
inline constexpr const char* kEchoSeparator = " ========================================= ";

// A field of the data file while its case is on: the case's shape times its
// current time factor, and its line in the control file.
struct CaseOutput {
  bool (*written)(const ModelState&);
  const Field2D& (*shape)(const ModelState&);
  float (*factor)(const ModelState&);
  int mode;           // where the field sits on the grid, as write_to_grads_dat takes it
  const char* lead;   // the control-file line before the level count
  const char* trail;  // and after it
  const char* units;  // UDUNITS text, for the self-describing files
};

struct ForcingCase {
  std::string_view group;                  // its namelist group
  std::span<const Parameter> parameters;   // the group's rows, in reading order
  int (*switch_value)(const ModelState&);  // the group's integer switch
  // The case's echo block and configured values when it is on; when it is
  // off its parameters become zero, which the case routines and steps rely on.
  void (*echo_or_zero)(ModelState&, const ConfigLocals&);
  bool (*starts)(const ModelState&);  // whether start-up runs set_up
  void (*set_up)(ModelState&);
  void (*time_factor)(ModelState&);  // set before every step, on or off; or nullptr
  const CaseOutput* output;          // or nullptr
};

// Every case, in the order of their groups: the order of the echo blocks,
// of the start-up routines and of the fields at an output time.
std::span<const ForcingCase* const> forcing_cases();

}  // namespace kosa
