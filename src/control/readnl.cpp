#include "control/readnl.h"

namespace kosa {
void readnl(ModelState&) {}
}  // namespace kosa
