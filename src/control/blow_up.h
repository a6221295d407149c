// A run that has blown up stops and says so, instead of writing non-finite
// fields to its end and reporting a normal stop.
#pragma once

#include "state/model_state.h"

namespace kosa {

// At an output time, after it is written: when a prognostic field (the now
// level of u, v while rotation is on, w, th, pi) holds a value that is not a
// finite number, stops the run with a text naming the first such field, the
// value, the grid point and the model time.
void stop_if_blown_up(const ModelState& s);

// At the end of the run, after its last step: the same stop, for a run
// whose last steps follow no output time (plot beyond timend, or timend not
// a multiple of the output interval), which would otherwise end normally.
void stop_if_blown_up_at_end(const ModelState& s);

// Whether those fields hold finite numbers only.
bool prognostic_fields_finite(const ModelState& s);

}  // namespace kosa
