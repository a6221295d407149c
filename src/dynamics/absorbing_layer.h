// The absorbing layer: Rayleigh damping of u', v, w and theta' toward the
// base state under the lid and, optionally, at the sides (Klemp and Lilly
// 1978; Durran and Klemp 1983), so that waves leave the domain instead of
// reflecting from the rigid lid and the lateral boundaries.
//
// The rate rises as sin^2 from 0 at the layer's inner edge to 1/damp_time
// at the lid (or the side): over damp_depth under the lid, by height, and
// over damp_width at each side, by the distance from it; a point takes the
// larger of the two.  The term is explicit at the past level, like the
// diffusion: f_next -= d2t rate (f_past - f_base), stable for d2t rate < 2.
#pragma once

#include "state/model_state.h"

namespace kosa {

// The rates of s.absorbing from the configuration (once, at start-up).
void set_absorbing_layer(ModelState& s);

// The damping of level k of a field, as a rate (1/s) added to rate[i] for
// i = first..last: -rate(i,k) (past(i,k) - base).  `level` is the rate of
// the field's level, `column` the rates of its columns.
void absorb_rate(const Field2D& past, int k, float base, float level, const Row& column, int first, int last,
                 float* rate);

// The same as a change of next over d2t: next(i,k) -= d2t rate(i,k) (past(i,k) - base).
void absorb_level(Field2D& next, const Field2D& past, int k, float base, float level, const Row& column, int first,
                  int last, float d2t);

}  // namespace kosa
