// The largest magnitude of a field over the active grid and where it lies,
// for the diagnostic lines of an output time.
#pragma once

#include "state/fields.h"
#include "state/thread_team.h"

namespace kosa {

struct FieldPeak {
  float magnitude = 0.0f;  // the largest |f(i,k)|; 0 when every point is 0 (or not a number)
  int i = 0, k = 0;        // its first point in k-outer, i-inner order; 0, 0 when the magnitude is 0
};

// Over i = 1..nx, k = 1..nz, ghost points included: what a scan in that
// order that keeps only strictly larger magnitudes, starting from 0, keeps.
// A point that is not a number is never larger.  With `where` false the
// point is not looked for (i = k = 0).  On a team each member takes a block
// of levels, with the same result.
FieldPeak largest_magnitude(const Field2D& f, int nx, int nz, bool where = true, ThreadTeam* team = nullptr);

}  // namespace kosa
