#include "state/boundary.h"

namespace kosa {
void scalarbc(const ModelState&, Field2D&) {}
void wbc(const ModelState&, Field2D&) {}
void zeroit(ModelState&) {}
}  // namespace kosa
