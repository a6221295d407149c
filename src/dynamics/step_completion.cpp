#include "dynamics/dynamics.h"

namespace kosa {
void complete_step(ModelState&, StepKind) {}
}  // namespace kosa
