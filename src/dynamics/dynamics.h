// The time steps and the pressure decomposition.
#pragma once
#include "state/model_state.h"
namespace kosa {
void leapfrog(ModelState& s);  // one compressible step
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
}  // namespace kosa
