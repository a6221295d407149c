// The theta' equation one level at a time, for a step that runs all its
// equations level by level (the shared theta_update runs every level, then
// the ghost points).
#pragma once

#include "dynamics/scheme_terms.h"
#include "state/model_state.h"

namespace kosa {

// Factors and switches of one step's theta' equation.
struct ThetaStep {
  int nx;
  int stride;  // of every field's rows (LevelRows)
  float d2t, dtx, dtz, h_fac, sb_fac;
  float kx, kz;  // d2t dkx/dx^2, d2t dkz/dz^2
  float dz;
  bool linear;
  bool cooling;               // the cooling zone is on
  int cool_first, cool_last;  // its columns inside the interior
  bool surface_flux;          // the surface heat flux is on
  bool heat_source;           // the heat-source and sea-breeze heatings are on
  bool seabreeze;
  SchemeTerms terms;  // what the numerical options add to the centred equation
};

ThetaStep theta_step(const ModelState& s);

// th_next at the interior points of level k (2..nz-1); the ghost points are
// the caller's (scalarbc once every level is done).
void theta_level(ModelState& s, const ThetaStep& f, int k);

}  // namespace kosa
