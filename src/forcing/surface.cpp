#include "forcing/cases.h"

namespace kosa {
void surface(ModelState&) {}
void randnum(ModelState&) {}
}  // namespace kosa
