#include "state/model_state.h"

namespace kosa {

// ModelState has no user-provided constructor, so value-initialisation zero-fills
// every block before the members with constructors (strings, files) are built.
std::unique_ptr<ModelState> make_model_state() { return std::make_unique<ModelState>(); }

}  // namespace kosa
