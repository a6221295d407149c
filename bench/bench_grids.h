// The grids every step benchmark runs on, and its figure per grid point.
#pragma once

#include <benchmark/benchmark.h>

#include <utility>

#include "state/model_state.h"

namespace kosa::bench {

// 51 x 42, the default 101 x 84, 201 x 122, 503 x 122 (the old build-time
// capacity) and the large grid of the convergence series, 2050 x 258.
inline void step_grids(benchmark::internal::Benchmark* b) {
  b->ArgNames({"nx", "nz"});
  for (auto [nx, nz] :
       {std::pair{51, 42}, std::pair{101, 84}, std::pair{201, 122}, std::pair{503, 122}, std::pair{2050, 258}})
    b->Args({nx, nz});
}

// Nanoseconds per grid point (nx x nz) and step, from the CPU time.
inline void report_per_point(benchmark::State& state, const ModelState& s, double steps) {
  const double points = static_cast<double>(s.dsize.nx) * s.dsize.nz;
  state.counters["ns_per_point_step"] =
      benchmark::Counter(steps * points, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["points"] = points;
}

}  // namespace kosa::bench
