#include "forcing/cases.h"

namespace kosa {
void seabreeze(ModelState&) {}
}  // namespace kosa
