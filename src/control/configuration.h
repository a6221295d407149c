// The configuration's defaults and what follows from them, each set once
// here.  readnl reads the namelist between the two; test fixtures and
// benchmarks call them instead of typing values.
#pragma once

#include "forcing/case_list.h"
#include "state/model_state.h"

namespace kosa {

// pi, then the default of every row of the parameter table; returns the
// defaults of the values that are read and echoed but not kept as read.
ConfigLocals store_defaults(ModelState& s);

// After the values are read: the parameter echo, each case's block and
// configured values (its parameters zero when it is off), the physical
// constants and the derived values (squared frequencies, psurf in Pa, csnd2,
// the linearised switch).
void finish_configuration(ModelState& s, const ConfigLocals& locals);

}  // namespace kosa
