#include "output/grads.h"

namespace kosa {
void write_to_grads_ctl(ModelState&, int, int, int) {}
}  // namespace kosa
