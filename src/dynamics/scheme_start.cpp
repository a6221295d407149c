// Start-up of the numerical options.
#include "dynamics/scheme_start.h"

#include "dynamics/absorbing_layer.h"

namespace kosa {

void start_schemes(ModelState& s) {
  // Rotation without the sea breeze: the configuration refused an fcor
  // beside a sea breeze that rotates itself.
  if (s.schemes.fcor != 0.0f) {
    s.vwind.ivflag = 1;
    s.rotate.fcor = s.schemes.fcor;
  }
  set_absorbing_layer(s);
}

}  // namespace kosa
