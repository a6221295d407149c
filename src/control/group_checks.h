// What readnl does with the groups experiment and grid_run beyond their rows'
// ranges: the names of the output files, the grid's steps and memory.
#pragma once

#include "state/model_state.h"

namespace kosa {

// Names the files after the case name, prints the three name lines and
// refuses a case name that cannot name them.
void name_output_files(ModelState& s, ConfigLocals& locals);

// The run's steps must fit their counter and the grid's arrays the memory
// the run may take (check_memory); then the arrays are made for the grid.
void finish_grid(ModelState& s, ConfigLocals& locals);

}  // namespace kosa
