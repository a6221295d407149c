// The counts a run is planned by, fixed at start-up from the configuration.
#pragma once

#include "state/model_state.h"

namespace kosa {

// Steps between output times: plot/dt truncated toward zero.
int steps_between_outputs(const Grids& g);
// Steps of the whole run: timend/dt with the same rounding, so that a timend
// that is a whole multiple of dt is always reached; 0 when timend < dt.
// INT_MAX when the count does not fit (the configuration refuses that).
int steps_of_run(const Grids& g);
// The model time of step n: n dt, in single precision, so that it never
// drifts from the step count.
float time_of_step(int n, float dt);

// The largest dt for which the compressible step keeps its shortest sound
// waves from growing: the leapfrog step over 2 dt of the acoustic terms is
// stable while 2 dt csnd sqrt(1/dx^2 + 1/dz^2) stays below 1, and the
// diffusion, taken from the past level over the same 2 dt, lowers that bound
// by 4 dt (dkx/dx^2 + dkz/dz^2) for the same (two-point) waves.
float largest_stable_dt(const ModelState& s);

}  // namespace kosa
