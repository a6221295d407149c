// The parameter echo: the values a run was configured with, as they were read.
#pragma once

#include "state/model_state.h"

namespace kosa {

// Locals of the configuration that are echoed but not stored as read.
struct EchoedLocals {
  float bvpbl, bvtropo, bvstrat;  // Brunt-Vaisala frequencies, 1/s
  float s_hwavel, s_vwavel;       // streamfunction wavelengths, m
};

// The general part, always printed; psurf still in mb.
void echo_general(ModelState& s, const EchoedLocals& locals);

// One block per active case, each printed only when its case is on.
void echo_thermal(ModelState& s);
void echo_surface_flux(ModelState& s);
void echo_streamfunction(ModelState& s, const EchoedLocals& locals);
void echo_heat_source(ModelState& s);
void echo_seabreeze(ModelState& s);
void echo_cooling_zone(ModelState& s);  // icoolzone = 1
void echo_cold_block(ModelState& s);    // icoolzone = 2: no cooling rate, no closing separator

}  // namespace kosa
