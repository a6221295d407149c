// End of every step: Robert-Asselin filter of the now level, rotation of the time levels, cooling-zone tracking.
#include "dynamics/dynamics.h"
#include "forcing/cases.h"

namespace kosa {

namespace {

// Robert (1966) / Asselin (1972) filter, with the rotation:
//   now   <- now + eps (next - 2 now + past)      (filtered)
//   past  <- filtered now,  now <- next,  next <- 0
// Every point i = 1..nx, k = 1..nz, ghost points included.  The filtered value
// goes straight into the past level and the now level is cleared for the
// step after: once every level is done, the now and next fields exchange
// their views (rotate_levels_and_track), so that the new level becomes the
// now level without a copy of its values and the cleared one the next level.
// A point's three levels are each read once and two of them written, where a
// copy of next into now wrote all three.
static inline void filter_point(const float* __restrict next, float* __restrict now, float* __restrict past, float eps,
                                int i) {
  const float n = now[i];
  const float filtered = n + eps * (next[i] - 2.0f * n + past[i]);
  past[i] = filtered;
  now[i] = 0.0f;
}

// The rows of a grid lie at its own stride (fields.h), so from (1,1) to
// (nx,nz) the levels follow one another with only the pads between a row's
// column nx and the next row's column 1.  The filter reads and writes each
// point on its own, so it runs over that whole stretch as one loop, pads
// included: a pad only ever meets pads, and the zeros the pads hold stay
// zeros.  (1,1) goes on its own, so that the vectors start on the cache line
// of (2,1) (a vector store across two lines costs two).  One loop per field
// has no set-up per row and no partial vector but its last.  Row by row as
// masked vectors, the filter is slower on narrow grids once the rows are this
// close (likely the masked store that ends a row, whose line holds the next
// row's column 1, read right after it), and no faster on wide ones
// (CompressibleStep at 51 x 42 and 503 x 122 in bench/ shows the filter's
// share).
[[gnu::always_inline]] inline void filter(const ModelState& s, const Field2D& next, Field2D& now, Field2D& past) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float eps = s.difus.eps;
  const float* __restrict const n = next.row_at(0);
  float* __restrict const c = now.row_at(0);
  float* __restrict const p = past.row_at(0);
  const int last = LevelRows(s.layout.stride, nz).at + nx;  // (nx,nz)
  filter_point(n, c, p, eps, 1);
  for (int i = 2; i <= last; ++i) filter_point(n, c, p, eps, i);
}

// Level k's stretch of that one loop, for a step that filters level by
// level: from (2,k) to (1,k+1), the pads after column nx included, so that
// it is whole vectors from the line of (2,k) on.  Level 1 takes (1,1) first
// and the top level ends at (nx,nz), as the loop does: the stretches of the
// levels 1..nz make up the loop's points exactly.
[[gnu::always_inline]] inline void filter_stretch(const ModelState& s, const Field2D& next, Field2D& now, Field2D& past,
                                                  int k) {
  const float eps = s.difus.eps;
  const std::ptrdiff_t at = LevelRows(s.layout.stride, k).at;
  const float* __restrict const n = next.row_at(at);
  float* __restrict const c = now.row_at(at);
  float* __restrict const p = past.row_at(at);
  if (k == 1) filter_point(n, c, p, eps, 1);
  const int last = k == s.dsize.nz ? s.dsize.nx : s.layout.stride + 1;  // (nx,nz) or (1,k+1)
  for (int i = 2; i <= last; ++i) filter_point(n, c, p, eps, i);
}

// The fields a step filters and rotates, each as its (next, now, past) levels,
// in this order: u, v (only while rotation is on in the compressible step:
// otherwise v is never touched and stays zero), w, theta', and pi' in the
// compressible step (the anelastic step diagnoses pi' into pi_now itself).
template <typename Levels>
[[gnu::always_inline]] inline void for_each_filtered_field(ModelState& s, StepKind kind, Levels&& levels) {
  levels(s.uwind.u_next, s.uwind.u_now, s.uwind.u_past);
  if (kind == StepKind::compressible && s.vwind.ivflag == 1) levels(s.vwind.v_next, s.vwind.v_now, s.vwind.v_past);
  levels(s.wwind.w_next, s.wwind.w_now, s.wwind.w_past);
  levels(s.ptemp.th_next, s.ptemp.th_now, s.ptemp.th_past);
  if (kind == StepKind::compressible) levels(s.piprt.pi_next, s.piprt.pi_now, s.piprt.pi_past);
}

}  // namespace

void filter_level(ModelState& s, int k) { filter_level(s, StepKind::compressible, k); }

void filter_level(ModelState& s, StepKind kind, int k) {
  for_each_filtered_field(
      s, kind, [&s, k](Field2D& next, Field2D& now, Field2D& past) { filter_stretch(s, next, now, past, k); });
}

void rotate_levels_and_track(ModelState& s, StepKind kind) {
  // The new level becomes the now level, the cleared one the next level.
  for_each_filtered_field(s, kind, [](Field2D& next, Field2D& now, Field2D&) { swap_values(next, now); });
  // The zone follows the gust front found in the new th_now at level 2.
  if (s.coolzone_case.icoolzone == 1) coolzone_update(s);
}

void complete_step(ModelState& s, StepKind kind) {
  // On a team, each member filters a block of levels: level by level the
  // filter makes the same points as the one loop over each field.
  if (ThreadTeam* team = parallel_team(s)) {
    team->run([&](int member) {
      const Block levels = block_of(1, s.dsize.nz, member, team->size());
      for (int k = levels.lo; k <= levels.hi; ++k) filter_level(s, kind, k);
    });
  } else {
    for_each_filtered_field(s, kind, [&s](Field2D& next, Field2D& now, Field2D& past) { filter(s, next, now, past); });
  }
  rotate_levels_and_track(s, kind);
}

}  // namespace kosa
