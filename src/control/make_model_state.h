// The making of a run's state, with the solver and the output channels that
// the state holds but that lie in layers above it.
#pragma once

#include <memory>

#include "state/model_state.h"

namespace kosa {

// A new state: every block zero-filled, the solver and the output files (not
// yet open) built.  Its arrays have no memory yet: size_fields gives them the
// grid's, once the grid is known (readnl does).
std::unique_ptr<ModelState> make_model_state();

}  // namespace kosa
