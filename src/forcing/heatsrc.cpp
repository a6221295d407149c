#include "forcing/cases.h"

namespace kosa {
void heatsrc(ModelState&) {}
}  // namespace kosa
