// How many threads a run takes, and its team of them.
#pragma once

#include "control/options.h"
#include "state/model_state.h"

namespace kosa {

// The cores this process may run on (its CPU affinity), at least 1.
int usable_cores();

// The threads of a run that asks for none: one for every
// min_points_per_thread points of the grid (nx * nz), so one below twice
// that, and no more than the usable cores nor than leave each thread two
// interior levels.  Measured on the warm thermal's compressible step (AMD
// EPYC Zen 5, 15 cores): 101 x 84 runs even on 2 to 8 threads, 201 x 122
// gains 1.3x on 2 and 1.8x on 4, 503 x 122 is fastest on about 8; more
// threads than a grid keeps busy only wait at the barriers for the one the
// system has descheduled.
inline constexpr long min_points_per_thread = 7500;
int automatic_threads(int nx, int nz, int cores);

// The team of the configured run: options.threads, or the automatic choice
// for its grid on the usable cores.  A thread that cannot be started is a
// fatal error.
void start_threads(ModelState& s, const RunOptions& options);

}  // namespace kosa
