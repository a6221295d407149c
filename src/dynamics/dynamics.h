// The time steps and the pressure decomposition.
#pragma once
#include "state/model_state.h"
namespace kosa {
void leapfrog(ModelState& s);  // one compressible step
// Where the compressible step filters and rotates its levels: all after its
// equations, or each level inside the sweep by levels as soon as nothing
// later in the step reads it (the same bits either way).  leapfrog(s) takes
// the sweep's own filter wherever it holds (filters_in_the_sweep).
enum class FilterPlacement { after_the_equations, in_the_sweep };
void leapfrog(ModelState& s, FilterPlacement placement);
bool filters_in_the_sweep(const ModelState& s);
// Whether the compressible step on this grid runs its equations all together
// level by level, or each over all levels in turn (the same bits either way).
bool sweeps_by_level(const ModelState& s);
void anelastic(ModelState& s);  // one anelastic step
void pressure(ModelState& s);   // pressure decomposition of the now level

// Shared by both steps: the theta' update into th_next (ends with scalarbc).
void theta_update(ModelState& s);
// Time filter, rotation of levels and cooling-zone tracking.  The compressible
// step filters and rotates u, (v while ivflag = 1), w, theta', pi'; the
// anelastic step u, w, theta'.
enum class StepKind { compressible, anelastic };
void complete_step(ModelState& s, StepKind kind);
// The pieces of complete_step for a step that filters level by level: the
// filter of level k of u, (v while ivflag = 1), w, theta', pi' (compressible)
// from (2,k) to (1,k+1) ((1,1) with level 1, and the top level to (nx,nz)),
// into the past level, with the now level cleared; and, once every level is
// filtered, the rotation (the new level becomes the now level, the cleared
// one the next level) and the cooling-zone tracking.
void filter_level(ModelState& s, int k);
void filter_level(ModelState& s, StepKind kind, int k);
void rotate_levels_and_track(ModelState& s, StepKind kind);
}  // namespace kosa
