// The case routines: run once at start-up, each when its switch is on.
#pragma once
#include "state/model_state.h"
namespace kosa {
void thermal(ModelState& s);    // warm or cold bubble in th_now, th_past
void surface(ModelState& s);    // tsurf and addflx of the surface heat flux
void randnum(ModelState& s);    // randomised addflx over land
void streamfcn(ModelState& s);  // momentum-source shape str
void heatsrc(ModelState& s);    // heat-source shape hsrc
void seabreeze(ModelState& s);  // sea-breeze shape sb_hsrc, fcor, ivflag, sb_omega
void coolzone(ModelState& s);   // cooling-zone set-up (and the cold block)
// Moves the storm-adaptive cooling zone after a step (both step routines call it last).
void coolzone_update(ModelState& s);
}  // namespace kosa
