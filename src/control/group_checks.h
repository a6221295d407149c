// What readnl does with the groups experiment and grid_run beyond their rows'
// ranges: the names of the output files, the grid's capacity and steps.
#pragma once

#include "state/model_state.h"

namespace kosa {

// Names the files after the case name, prints the three name lines and
// refuses a case name that cannot name them.
void name_output_files(ModelState& s, ConfigLocals& locals);

// The grid must fit the arrays; checked before the rows' ranges.
void check_grid_capacity(const ModelState& s);

// The run's steps must fit their counter; then the fields' rows take the
// grid's stride.
void finish_grid(ModelState& s, ConfigLocals& locals);

}  // namespace kosa
