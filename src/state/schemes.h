// The numerical options of a run: advection schemes, the absorbing layer, the
// theta of the pressure-gradient term and the lateral boundaries.
//
// Every option's zero is the model as it always ran (the state is
// zero-filled), so a run that sets none of them gives the same bits.
#pragma once

#include <span>

#include "state/field_arena.h"
#include "state/fields.h"

namespace kosa {

// The advection of theta': the centred flux form; Wicker and Skamarock's
// (2002) 5th-order upwind-biased flux; or that flux limited by Zalesak's
// (1979) flux-corrected transport, which makes no new extrema.
enum class ThetaAdvection { centred, upwind5, monotone };
// The advection of u, v and w: centred or the 5th-order upwind-biased flux.
enum class MomentumAdvection { centred, upwind5 };
// The theta of the compressible step's pressure-gradient terms: the base
// state's alone, or the full theta0 + theta'.
enum class PressureGradientTheta { base, full };
// The lateral boundaries: open (radiation of u and v, zero gradient of the
// rest), or periodic (column nx - 1 is the neighbour of column 2).
enum class LateralBoundary { open, periodic };

// Each choice is held as the index of its value (the enumerators' order), as
// the namelist reads it.
struct Schemes {
  int advect_theta;     // ThetaAdvection
  int advect_momentum;  // MomentumAdvection
  float damp_depth;     // depth of the absorbing layer under the lid, m; 0: none
  float damp_time;      // its e-folding time at the lid (and at the sides), s
  float damp_width;     // width of the absorbing layer at each side, m; 0: none
  int pgf_theta;        // PressureGradientTheta
  int lateral;          // LateralBoundary
  float fcor;           // Coriolis parameter of the namelist, 1/s: rotation without the sea breeze
};

// The absorbing layer's damping rates (1/s), set once at start-up from
// damp_depth, damp_time and damp_width: under the lid by height, at the
// sides by column; a point takes the larger of its two.
struct AbsorbingLayer {
  bool on;               // a depth or a width is set
  Profile scalar_level;  // at the scalar levels (u, v, theta')
  Profile w_level;       // at the w levels
  Row centre;            // at the cell centres (theta', w)
  Row face;              // at the left faces (u, v)
};

// The work arrays of the numerical options, written and read within one
// step, in a mapping of their own that start-up makes only for the options
// a run has (start_schemes): the fields of the monotone theta' advection
// (flux-corrected transport), and rows of one level each for the options'
// terms (scheme_row), a level's rate and the departures it sums, so that
// the members of a team, each on its own levels, never share one.
struct MonotoneWork {
  Field2D low;             // the low-order (upwind) solution, at scalar points
  Field2D flux_x, flux_z;  // the antidiffusive fluxes through u faces and w levels
  Field2D limit_up;        // R+: the fraction of the incoming fluxes a cell takes
  Field2D limit_down;      // R-: likewise of the outgoing ones
  std::span<float> scheme_rows;
  FieldArena arena;  // the memory of all of them
};

inline ThetaAdvection theta_advection(const Schemes& s) { return static_cast<ThetaAdvection>(s.advect_theta); }
inline MomentumAdvection momentum_advection(const Schemes& s) {
  return static_cast<MomentumAdvection>(s.advect_momentum);
}
inline bool full_theta_gradient(const Schemes& s) {
  return s.pgf_theta == static_cast<int>(PressureGradientTheta::full);
}

}  // namespace kosa
