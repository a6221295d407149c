// Run configuration: the eleven namelist groups, the file names, the echo.
#pragma once
#include "state/model_state.h"
namespace kosa {
void readnl(ModelState& s);
}
