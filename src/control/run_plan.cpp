/*
 * Derives step counts, model times and a time step bound from the configured grid, without
 * changing any state.
 */
#include "control/run_plan.h"

#include <climits>
#include <cmath>

#include "state/truncate.h"

namespace kosa {

int steps_between_outputs(const Grids& g) { return truncate_to_int(g.plot / g.dt); }

int steps_of_run(const Grids& g) {
  const int n = truncate_to_int(g.timend / g.dt);
  // A negative timend gives no steps.
  return n < 0 ? 0 : n;
}

float time_of_step(int n, float dt) { return static_cast<float>(n) * dt; }

float largest_stable_dt(const ModelState& s) {
  const float dx = s.grids.dx, dz = s.grids.dz;
  const float acoustic = 2.0f * std::fabs(s.sound.csnd) * std::sqrt(1.0f / (dx * dx) + 1.0f / (dz * dz));
  const float diffusion = 4.0f * (s.difus.dkx / (dx * dx) + s.difus.dkz / (dz * dz));
  // Both terms are rates in 1/s, so stronger diffusion shortens the bound.
  return 1.0f / (acoustic + diffusion);
}

}  // namespace kosa
