#include "forcing/cases.h"

namespace kosa {
void thermal(ModelState&) {}
}  // namespace kosa
