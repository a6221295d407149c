#include "dynamics/dynamics.h"

namespace kosa {
void leapfrog(ModelState&) {}
}  // namespace kosa
