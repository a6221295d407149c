// The upwind-biased advection of theta', u, v and w (Wicker and Skamarock
// 2002), as the departure of its tendency from the centred scheme's.
//
// The 5th-order upwind-biased flux through a face between the points L and
// R = L + 1 is the 6th-order centred flux plus a dissipation:
//   F5 = V (37 (q_L + q_R) - 8 (q_L-1 + q_R+1) + (q_L-2 + q_R+2)) / 60
//        - |V| (10 (q_R - q_L) - 5 (q_R+1 - q_L-1) + (q_R+2 - q_L-2)) / 60.
// The centred part takes q from the now level, as every advection of the
// leapfrog step; the dissipation takes q from the past level (the advecting
// V from the now level), because a diffusive term is unstable in leapfrog at
// the now level and stable at the past one, like the model's diffusion.
//
// The stencil reaches three points upwind; the fields have one ghost point.
// A face whose stencil does not fit takes the 3rd-order upwind-biased flux
// (the 4th-order centred one plus its dissipation, two points each side),
// and a face next to a ghost point keeps the centred 2nd-order flux: at the
// sides of an open domain, at the ground and under the lid.  The lower order
// there is the usual choice of models with one ghost point; w is zero at the
// ground and the lid, so there the flux is zero anyway.
//
// Each routine gives, for one level, the rate (per second) to add to the
// centred tendency: the new scheme's tendency is the centred one plus it.
// The routines read only the now and past levels, so a step may call them
// inside its loop over the levels.
#pragma once

#include <cmath>

#include "state/model_state.h"

namespace kosa {

// theta' at level k (2..nz-1), scalar points i = 2..nx-1 into rate[i].
void theta_upwind_rate(const ModelState& s, int k, float* rate);
// u at level k (2..nz-1), interior faces i = 3..nx-1 into rate[i]; likewise v.
void u_upwind_rate(const ModelState& s, int k, float* rate);
void v_upwind_rate(const ModelState& s, int k, float* rate);
// w at level k (3..nz-1), interior points i = 2..nx-1 into rate[i].
void w_upwind_rate(const ModelState& s, int k, float* rate);

// The departure of a face's upwind-biased flux from the centred 2nd-order
// flux V (q_L + q_R)/2, for the six points L-2..R+2 of the now level (n) and
// the past level (p), of the order the stencil allows: 5, 3 or 2 (none).
struct FacePoints {
  float m2, m1, l, r, p1, p2;  // q at L-2, L-1, L, R, R+1, R+2
};
// Inline, so that the loops over a row that call it vectorise.
inline float upwind_departure(int order, float v, const FacePoints& n, const FacePoints& p) {
  if (order == 5) {
    // 6th-order centred minus 2nd-order centred, and the 5th-order dissipation.
    const float centred = (7.0f * (n.l + n.r) - 8.0f * (n.m1 + n.p1) + (n.m2 + n.p2)) / 60.0f;
    const float dissipation = (10.0f * (p.r - p.l) - 5.0f * (p.p1 - p.m1) + (p.p2 - p.m2)) / 60.0f;
    return v * centred - std::fabs(v) * dissipation;
  }
  if (order == 3) {
    const float centred = ((n.l + n.r) - (n.m1 + n.p1)) / 12.0f;
    const float dissipation = (3.0f * (p.r - p.l) - (p.p1 - p.m1)) / 12.0f;
    return v * centred - std::fabs(v) * dissipation;
  }
  return 0.0f;
}

}  // namespace kosa
