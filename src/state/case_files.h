// The names of a case's files, made in one place from the configuration's
// blank-padded names (ctlfile, datfile: the case name up to its first blank,
// then ".ctl", ".dat").
#pragma once

#include <string>

#include "state/model_state.h"

namespace kosa {

// A blank-padded name of the configuration without its padding.
std::string unpadded(const std::string& padded);

// The case name up to its first blank: the control file's name without
// ".ctl", the stem of every file of the run (.dat, .json, .nc, .restart.nc).
std::string case_stem(const ModelState& s);

}  // namespace kosa
