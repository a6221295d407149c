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
  bool monotone;      // theta' by the monotone advection, which takes all levels at once
};

ThetaStep theta_step(const ModelState& s);

// th_next at the interior points of level k (2..nz-1); the ghost points are
// the caller's (scalarbc once every level is done).
void theta_level(ModelState& s, const ThetaStep& f, int k);

// Every level's th_next with the ghost columns of each (not the ghost rows):
// theta_level level by level, or the monotone advection's passes over all
// levels (its limiter reads the neighbouring levels' low-order solution).
void theta_all_levels(ModelState& s, const ThetaStep& f);

// The monotone advection (monotone_theta.cpp): th_next at every interior
// point and its ghost columns, the transport and diffusion limited, then the
// base-state advection and the sources (theta_forcing_level).
void monotone_theta(ModelState& s, const ThetaStep& f);

// What the theta' equation adds to a th_next that holds the transported and
// diffused theta' already: the base-state advection, the heat sources, the
// cooling zone, the surface flux, the absorbing layer.
void theta_forcing_level(ModelState& s, const ThetaStep& f, int k);

}  // namespace kosa
