#include "dynamics/dynamics.h"

namespace kosa {
void theta_update(ModelState&) {}
}  // namespace kosa
