// Run configuration: the namelist groups of the parameter table, the file
// names, the echo.
#pragma once

#include "control/parameter_table.h"
#include "io/namelist.h"
#include "state/model_state.h"

namespace kosa {

void readnl(ModelState& s);

// One group as readnl reads it: its variables into their rows' targets, the
// refusals of values outside the rows' ranges (a stop), the values recorded
// in s.namelist_record, the group's own steps and its confirmation line (none
// for a group that may be absent and is: its defaults stand).
void read_parameter_group(ModelState& s, io::NamelistReader& reader, const ParameterGroup& group, ConfigLocals& locals);

}  // namespace kosa
