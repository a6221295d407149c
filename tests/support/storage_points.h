// Where each element of a field's storage lies on a grid, for tests that
// check that a routine writes its grid's points and nothing else.
#pragma once

#include <cstddef>

#include "state/fields.h"

namespace kosa::test {

// Element v[j] of a field is point (i,k) of its rows, i = 1..stride(): on an
// nx x nz grid when i <= nx and k <= nz.  The lead before (1,1) is off every
// grid (i and k 0).
struct StoragePoint {
  int i, k;
  bool on_grid;
};

inline StoragePoint storage_point(const Field2D& f, std::size_t j, int nx, int nz) {
  const std::ptrdiff_t from_first = static_cast<std::ptrdiff_t>(j) - (Field2D::lead + 1);
  if (from_first < 0) return {0, 0, false};
  const int i = static_cast<int>(from_first % f.stride()) + 1, k = static_cast<int>(from_first / f.stride()) + 1;
  return {i, k, i <= nx && k <= nz};
}

}  // namespace kosa::test
