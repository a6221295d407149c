// What the numerical options add to the equations of a step, level by level:
// the upwind-biased advection's departure from the centred one, the
// absorbing layer and the full theta of the compressible pressure gradient.
//
// Each routine works on one level of one field's new level (or of the
// anelastic step's tendencies) once the centred equation has written it, and
// reads only the now and past levels; so a step calls it inside its loop over
// the levels, right after the level's equation and before its ghost columns.
// With every option at its default, no routine is called and the step's bits
// are those it always had.
#pragma once

#include "state/model_state.h"

namespace kosa {

struct SchemeTerms {
  bool upwind_theta;     // theta' by the upwind-biased flux (alone or under the limiter)
  bool upwind_momentum;  // u, v, w by the upwind-biased flux
  bool absorbing;        // the absorbing layer
  bool full_gradient;    // theta0 + theta' in the compressible pressure gradient
  bool any_u() const { return upwind_momentum || absorbing || full_gradient; }
  bool any_w() const { return upwind_momentum || absorbing || full_gradient; }
  bool any_theta() const { return upwind_theta || absorbing; }
};
SchemeTerms scheme_terms(const ModelState& s);

// The compressible step: additions to u_next, v_next, w_next, th_next at
// level k over the points its equation wrote (theta' also in the anelastic step).
void u_scheme_terms(ModelState& s, const SchemeTerms& t, int k);
void v_scheme_terms(ModelState& s, const SchemeTerms& t, int k);
void w_scheme_terms(ModelState& s, const SchemeTerms& t, int k);
void theta_scheme_terms(ModelState& s, const SchemeTerms& t, int k);

// The anelastic step: additions to the tendencies advu (advw) of level k and
// to u_next (w_next), which its forcing pass set to the past level plus d2t
// times the tendency, before the right-hand sides read them.
void u_scheme_rates(ModelState& s, const SchemeTerms& t, int k);
void w_scheme_rates(ModelState& s, const SchemeTerms& t, int k);

// The pressure decomposition's forcings, the advection alone: the
// upwind-biased departure added to advu (advw) of level k.
void u_advection_departure(ModelState& s, int k);
void w_advection_departure(ModelState& s, int k);

}  // namespace kosa
