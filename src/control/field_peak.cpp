#include "control/field_peak.h"

#include <cmath>

namespace kosa {

namespace {

// The largest magnitude over the levels first..last.
float largest_over(const Field2D& f, int nx, int first, int last) {
  // In sixteen independent lanes so that the loop runs on vectors: the
  // largest of a set of numbers does not depend on the order in which they
  // are compared.  A lane starts at 0 and never takes a NaN.
  constexpr int lanes = 16;
  float lane[lanes] = {};
  float largest = 0.0f;
  for (int k = first; k <= last; ++k) {
    const float* row = f.row(k);
    int i = 1;
    for (; i + lanes - 1 <= nx; i += lanes) {
      for (int j = 0; j < lanes; ++j) {
        const float a = std::fabs(row[i + j]);
        lane[j] = a > lane[j] ? a : lane[j];
      }
    }
    for (; i <= nx; ++i) {
      const float a = std::fabs(row[i]);
      largest = a > largest ? a : largest;
    }
  }
  for (float a : lane) largest = a > largest ? a : largest;
  return largest;
}

// The first point of the levels first..last whose magnitude is `largest`.
FieldPeak first_point_of(const Field2D& f, int nx, int first, int last, float largest) {
  FieldPeak peak;
  peak.magnitude = largest;
  for (int k = first; k <= last; ++k) {
    const float* row = f.row(k);
    for (int i = 1; i <= nx; ++i) {
      if (std::fabs(row[i]) == largest) {
        peak.i = i;
        peak.k = k;
        return peak;
      }
    }
  }
  return peak;
}

}  // namespace

FieldPeak largest_magnitude(const Field2D& f, int nx, int nz, bool where, ThreadTeam* team) {
  constexpr int most_members = 1024;
  if (team == nullptr || team->size() == 1 || team->size() > most_members) {
    const float largest = largest_over(f, nx, 1, nz);
    // Then its first point: the one a scan keeping strictly larger values keeps.
    if (!where || !(largest > 0.0f)) return FieldPeak{largest, 0, 0};
    return first_point_of(f, nx, 1, nz, largest);
  }
  // Each member its block of levels; the largest of their largest, and the
  // first point of the lowest block that holds it.  The parts of a team of
  // as many members as a run may have lie on the stack.
  float part[most_members];
  FieldPeak found[most_members];
  const int members = team->size();
  float largest = 0.0f;
  team->run([&](int member) {
    const Block levels = block_of(1, nz, member, members);
    part[member] = levels.lo <= levels.hi ? largest_over(f, nx, levels.lo, levels.hi) : 0.0f;
    team->barrier();
    if (member == 0)
      for (int m = 0; m < members; ++m) largest = part[m] > largest ? part[m] : largest;
    team->barrier();
    found[member] = FieldPeak{largest, 0, 0};
    if (where && largest > 0.0f && levels.lo <= levels.hi)
      found[member] = first_point_of(f, nx, levels.lo, levels.hi, largest);
  });
  for (int m = 0; m < members; ++m)
    if (found[m].k != 0) return found[m];
  return FieldPeak{largest, 0, 0};
}

}  // namespace kosa
