#include "forcing/cases.h"

namespace kosa {
void coolzone(ModelState&) {}
void coolzone_update(ModelState&) {}
}  // namespace kosa
