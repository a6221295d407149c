// End of every step: Robert-Asselin filter of the now level, rotation of the time levels, cooling-zone tracking.
#include "dynamics/dynamics.h"
#include "forcing/cases.h"

// A loop as masked vectors throughout, the last one included (clang; other
// compilers keep their own remainder code).
#if defined(__clang__)
#define KOSA_MASKED_VECTORS _Pragma("clang loop vectorize_predicate(enable)")
#else
#define KOSA_MASKED_VECTORS
#endif

namespace kosa {

namespace {

// The widest grid whose rows are filtered as masked vectors (measured: the
// default run 0.91-0.93x, no gain at 201 columns and a loss at 503).
constexpr int short_row = 128;

// Robert (1966) / Asselin (1972) filter, fused with the rotation:
//   now   <- now + eps (next - 2 now + past)      (filtered)
//   past  <- filtered now,  now <- next,  next <- 0
// Every point i = 1..nx, k = 1..nz, ghost points included.  The filtered value
// goes straight into the past level, so each point is read and written once.
static inline void filter_and_rotate_point(float* __restrict next, float* __restrict now, float* __restrict past,
                                           float eps, int i) {
  const float n = now[i];
  const float filtered = n + eps * (next[i] - 2.0f * n + past[i]);
  past[i] = filtered;
  now[i] = next[i];
  next[i] = 0.0f;
}

// Column 1 on its own, so that the vectors of the row from column 2 on start
// on the cache lines the rows are laid out on (a vector store across two
// lines costs two).  A short row goes as masked vectors, its last one
// included: the scalar columns after the last whole vector were nearly as
// much work as the whole vectors of a row of the default grid.  A long row
// keeps unmasked vectors, which are faster where they are most of the row.
// Both inline into complete_step, where the levels are at fixed places.
[[gnu::always_inline]] inline void filter_and_rotate_row(float* __restrict next, float* __restrict now,
                                                         float* __restrict past, float eps, int nx) {
  filter_and_rotate_point(next, now, past, eps, 1);
  if (nx <= short_row) {
    KOSA_MASKED_VECTORS
    for (int i = 2; i <= nx; ++i) filter_and_rotate_point(next, now, past, eps, i);
  } else {
    for (int i = 2; i <= nx; ++i) filter_and_rotate_point(next, now, past, eps, i);
  }
}

[[gnu::always_inline]] inline void filter_and_rotate(const ModelState& s, Field2D& next, Field2D& now, Field2D& past) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float eps = s.difus.eps;
  for (int k = 1; k <= nz; ++k) {
    const LevelRows r(s.layout.stride, k);
    filter_and_rotate_row(next.row_at(r.at), now.row_at(r.at), past.row_at(r.at), eps, nx);
  }
}

}  // namespace

void complete_step(ModelState& s, StepKind kind) {
  // The fields in this order: u, v (only while rotation is on: otherwise v is
  // never touched and stays zero), w, theta', and pi' in the compressible step
  // (the anelastic step diagnoses pi' into pi_now itself).
  filter_and_rotate(s, s.uwind.u_next, s.uwind.u_now, s.uwind.u_past);
  if (kind == StepKind::compressible && s.vwind.ivflag == 1) {
    filter_and_rotate(s, s.vwind.v_next, s.vwind.v_now, s.vwind.v_past);
  }
  filter_and_rotate(s, s.wwind.w_next, s.wwind.w_now, s.wwind.w_past);
  filter_and_rotate(s, s.ptemp.th_next, s.ptemp.th_now, s.ptemp.th_past);
  if (kind == StepKind::compressible) filter_and_rotate(s, s.piprt.pi_next, s.piprt.pi_now, s.piprt.pi_past);
  // The zone follows the gust front found in the new th_now at level 2.
  if (s.coolzone_case.icoolzone == 1) coolzone_update(s);
}

}  // namespace kosa
