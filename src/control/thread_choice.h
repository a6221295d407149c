// How many threads a run takes, and its team of them.
#pragma once

#include "control/options.h"
#include "state/model_state.h"

namespace kosa {

// The cores this process may run on (its CPU affinity), at least 1.
int usable_cores();

// Of `cores`, those the rest of the machine leaves free: fewer by the
// system's load average over the last minute (rounded), at least 1.  A team
// larger than the free cores waits at every barrier for a member the system
// has set aside: measured with a load of 60-70 on 15 cores, the 2050 x 258
// compressible step took as long on 8 threads as on one, 201 x 122 eight
// times as long.  (OpenMP's dynamic teams take the load average likewise.)
int free_cores(int cores, double load_average);
double load_average();  // over the last minute, 0 when the system does not say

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
// for its grid on the usable cores that are free.  A thread that cannot be started is a
// fatal error.
void start_threads(ModelState& s, const RunOptions& options);

}  // namespace kosa
