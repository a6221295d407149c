#include "forcing/cases.h"

namespace kosa {
void streamfcn(ModelState&) {}
}  // namespace kosa
