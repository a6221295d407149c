#include "state/sounding.h"

namespace kosa {
void sounding(ModelState&) {}
}  // namespace kosa
