// Whether the memory of a grid fits what the run may take, checked before
// anything is allocated for it.
#pragma once

#include <cstddef>
#include <string>

#include "state/model_state.h"

namespace kosa {

// The bytes a run on a grid of nx x nz points needs: the state's arrays and
// the pressure solver's (which every run builds).  About 38 x 4 bytes a
// grid point for the fields and the step's flux rows and some 24 more for
// the solver: proportional to nx x nz but for a few rows, profiles and plans.
double run_memory_bytes(int nx, int nz);

// The stop text for a grid whose memory exceeds the limit, or "" when it
// fits; `limit_name` says which limit it is ("physical memory", ...).
std::string memory_refusal(int nx, int nz, double needed, std::size_t limit, const std::string& limit_name);

// Stops the run (kosa::stop) when the grid of nx x nz points needs more memory
// than the run may take (io::memory_limit, with KOSA_MEMORY_LIMIT from the
// environment), or when a field would hold more values than its index reaches.
void check_memory(int nx, int nz);

// size_fields for the grid of the state, a system that refuses the memory
// after all (check_memory passed) stopping the run the same way.
void size_fields_or_stop(ModelState& s);

}  // namespace kosa
