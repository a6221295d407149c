#include "dynamics/dynamics.h"

namespace kosa {
void anelastic(ModelState&) {}
}  // namespace kosa
