#include "dynamics/dynamics.h"

namespace kosa {
void pressure(ModelState&) {}
}  // namespace kosa
