#include "output/grads.h"

namespace kosa {
void write_to_grads_dat(ModelState&, const Field2D&, int, int, int, int, const Profile&, float, int) {}
}  // namespace kosa
