#include "solver/pressure_operator.h"

namespace kosa {
void assemble_pressure_operator(ModelState&) {}
}  // namespace kosa
