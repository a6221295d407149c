// Warnings on standard error about a configuration that runs, but not as its
// author may think.  The run goes on.
#pragma once

#include "state/model_state.h"

namespace kosa {

// Called at the end of the configuration, on the values as they are then
// (a case that is off already zeroed, psurf in Pa).
void warn_about_configuration(ModelState& s);

// One warning line: "kosa: warning: " and the text.  Without an error
// channel (tests of single routines) nothing is written.
void warn(ModelState& s, const std::string& text);

}  // namespace kosa
