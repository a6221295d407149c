// The number of threads of a run and the start of its team.
#include "control/thread_choice.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "io/stop.h"

namespace kosa {

int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The call also fails when the kernel's CPU mask is larger than cpu_set_t; the run then counts
  // on one core.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

double load_average() {
  double load = 0.0;
  return ::getloadavg(&load, 1) == 1 ? load : 0.0;
}

int free_cores(int cores, double load) {
  const double busy = std::max(0.0, std::floor(load + 0.5));
  // Comparing as double first keeps a huge load out of the int cast; 15 cores at load 2.5 leave
  // 12.
  return busy >= cores ? 1 : std::max(1, cores - static_cast<int>(busy));
}

int automatic_threads(int nx, int nz, int cores) {
  // Widened before multiplying so that nx * nz cannot overflow int; 201 x 122 gives 24522 / 7500 =
  // 3.
  const long by_points = static_cast<long>(nx) * nz / min_points_per_thread;
  const long by_levels = (nz - 2) / 2;
  return static_cast<int>(std::max(1L, std::min({static_cast<long>(cores), by_points, by_levels, long{max_threads}})));
}

void start_threads(ModelState& s, const RunOptions& options) {
  // A positive request is taken as given, past the core, grid and max_threads limits.
  const int threads = options.threads > 0
                          ? options.threads
                          : automatic_threads(s.dsize.nx, s.dsize.nz, free_cores(usable_cores(), load_average()));
  try {
    s.threads.team = std::make_unique<ThreadTeam>(threads);
  } catch (const std::system_error& e) {
    throw FatalError("cannot start " + std::to_string(threads) + " threads: " + e.what());
  }
}

}  // namespace kosa
