// Base-state sounding: the horizontally uniform atmosphere the run starts from.
#pragma once
#include "state/model_state.h"
namespace kosa {
void sounding(ModelState& s);
}
