#include "output/grads.h"

namespace kosa {
void prepare_grads(ModelState&) {}
}  // namespace kosa
