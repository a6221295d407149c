// The numerical options' terms, one level of one field at a time.
#include "dynamics/scheme_terms.h"

#include "dynamics/absorbing_layer.h"
#include "dynamics/upwind_advection.h"
#include "state/lateral.h"

namespace kosa {

namespace {

// A rate per point of level k, zero to start with: row 0 of the level's
// scheme rows (the upwind routines use the others).
struct LevelRate {
  float* v;
  LevelRate(const ModelState& s, int k) : v(scheme_row(s, k, 0)) {
    for (int i = 0; i <= s.layout.stride + 3; ++i) v[i] = 0.0f;
  }
};

// The first u face that an equation computes: 3 beside the radiation face 2
// of an open domain, 2 on a periodic one (face nx is face 2).
int first_face(const ModelState& s) { return periodic_sides(s) ? 2 : 3; }

void add_over_d2t(Field2D& next, int k, const float* rate, int first, int last, float d2t) {
  float* n = next.row(k);
  for (int i = first; i <= last; ++i) n[i] = n[i] + d2t * rate[i];
}

void add_rate(Field2D& tendency, Field2D& next, int k, const float* rate, int first, int last, float d2t) {
  float* a = tendency.row(k);
  float* n = next.row(k);
  for (int i = first; i <= last; ++i) {
    a[i] = a[i] + rate[i];
    n[i] = n[i] + d2t * rate[i];
  }
}

// The rates of level k of u (u_rate: u_upwind_rate or v_upwind_rate) and of
// its absorbing layer, toward `base`.
template <typename Upwind>
void face_rates(const ModelState& s, const SchemeTerms& t, const Field2D& past, int k, float base, Upwind upwind,
                float* rate) {
  const int first = first_face(s), last = s.dsize.nx - 1;
  if (t.upwind_momentum) upwind(s, k, rate);
  if (t.absorbing) absorb_rate(past, k, base, s.absorbing.scalar_level[k], s.absorbing.face, first, last, rate);
}

void w_rates(const ModelState& s, const SchemeTerms& t, int k, float* rate) {
  if (t.upwind_momentum) w_upwind_rate(s, k, rate);
  if (t.absorbing)
    absorb_rate(s.wwind.w_past, k, 0.0f, s.absorbing.w_level[k], s.absorbing.centre, 2, s.dsize.nx - 1, rate);
}

}  // namespace

SchemeTerms scheme_terms(const ModelState& s) {
  const Schemes& c = s.schemes;
  return {.upwind_theta = theta_advection(c) != ThetaAdvection::centred,
          .upwind_momentum = momentum_advection(c) != MomentumAdvection::centred,
          .absorbing = s.absorbing.on,
          .full_gradient = full_theta_gradient(c)};
}

void u_scheme_terms(ModelState& s, const SchemeTerms& t, int k) {
  const int first = first_face(s), last = s.dsize.nx - 1;
  LevelRate r(s, k);
  face_rates(s, t, s.uwind.u_past, k, s.base.uinit[k], u_upwind_rate, r.v);
  if (t.full_gradient) {
    // The pressure gradient's theta' part, -cp theta' d(pi')/dx with theta'
    // averaged to the face: the base part is the equation's own.
    const float* th = s.ptemp.th_now.row(k);
    const float* pi = s.piprt.pi_now.row(k);
    const float cp_dx = s.constants.cp / s.grids.dx;
    const Columns c = columns(s);
    for (int i = first; i <= last; ++i) {
      const int left = c.wrap(i - 1);
      r.v[i] = r.v[i] - cp_dx * (0.5f * (th[left] + th[i])) * (pi[i] - pi[left]);
    }
  }
  add_over_d2t(s.uwind.u_next, k, r.v, first, last, s.grids.d2t);
}

void v_scheme_terms(ModelState& s, const SchemeTerms& t, int k) {
  if (!t.upwind_momentum && !t.absorbing) return;
  LevelRate r(s, k);
  face_rates(s, t, s.vwind.v_past, k, 0.0f, v_upwind_rate, r.v);
  add_over_d2t(s.vwind.v_next, k, r.v, first_face(s), s.dsize.nx - 1, s.grids.d2t);
}

void w_scheme_terms(ModelState& s, const SchemeTerms& t, int k) {
  const int last = s.dsize.nx - 1;
  LevelRate r(s, k);
  w_rates(s, t, k, r.v);
  if (t.full_gradient) {
    const float* th = s.ptemp.th_now.row(k);
    const float* th_below = s.ptemp.th_now.row(k - 1);
    const float* pi = s.piprt.pi_now.row(k);
    const float* pi_below = s.piprt.pi_now.row(k - 1);
    const float cp_dz = s.constants.cp / s.grids.dz;
    for (int i = 2; i <= last; ++i) r.v[i] = r.v[i] - cp_dz * (0.5f * (th[i] + th_below[i])) * (pi[i] - pi_below[i]);
  }
  add_over_d2t(s.wwind.w_next, k, r.v, 2, last, s.grids.d2t);
}

void theta_scheme_terms(ModelState& s, const SchemeTerms& t, int k) {
  const int last = s.dsize.nx - 1;
  LevelRate r(s, k);
  if (t.upwind_theta) theta_upwind_rate(s, k, r.v);
  if (t.absorbing) absorb_rate(s.ptemp.th_past, k, 0.0f, s.absorbing.scalar_level[k], s.absorbing.centre, 2, last, r.v);
  add_over_d2t(s.ptemp.th_next, k, r.v, 2, last, s.grids.d2t);
}

void u_scheme_rates(ModelState& s, const SchemeTerms& t, int k) {
  LevelRate r(s, k);
  face_rates(s, t, s.uwind.u_past, k, s.base.uinit[k], u_upwind_rate, r.v);
  add_rate(s.blktr.advu, s.uwind.u_next, k, r.v, first_face(s), s.dsize.nx - 1, s.grids.d2t);
}

void w_scheme_rates(ModelState& s, const SchemeTerms& t, int k) {
  LevelRate r(s, k);
  w_rates(s, t, k, r.v);
  add_rate(s.blktr.advw, s.wwind.w_next, k, r.v, 2, s.dsize.nx - 1, s.grids.d2t);
}

void u_advection_departure(ModelState& s, int k) {
  LevelRate r(s, k);
  u_upwind_rate(s, k, r.v);
  float* a = s.blktr.advu.row(k);
  for (int i = first_face(s); i <= s.dsize.nx - 1; ++i) a[i] = a[i] + r.v[i];
}

void w_advection_departure(ModelState& s, int k) {
  LevelRate r(s, k);
  w_upwind_rate(s, k, r.v);
  float* a = s.blktr.advw.row(k);
  for (int i = 2; i <= s.dsize.nx - 1; ++i) a[i] = a[i] + r.v[i];
}

}  // namespace kosa
