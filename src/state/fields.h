// Fixed-capacity arrays of the model: 2-D fields, vertical profiles, horizontal rows.
#pragma once

#include <cstddef>

namespace kosa {

// The capacity is chosen when the model is built (CMake cache settings
// KOSA_NXM and KOSA_NZM); the default build holds 503 x 122.
#ifndef KOSA_NXM
#define KOSA_NXM 503
#endif
#ifndef KOSA_NZM
#define KOSA_NZM 122
#endif
inline constexpr int nxm = KOSA_NXM;  // columns of every 2-D field
inline constexpr int nzm = KOSA_NZM;  // levels of every 2-D field and profile
static_assert(nxm >= 3 && nzm >= 3, "the grid capacity must hold a ghost point on each side of an interior point");

// The row stride of a grid of nx columns: nx rounded up to whole 64-byte
// cache lines, so that with the field aligned to a line the first interior
// point (2,k) of every row starts a line and a row's interior is whole
// vectors but for its last one.  Rows no wider than the grid keep the fields
// of a level close together (a row of the default grid is 7 lines, not 32).
constexpr int row_stride_for(int nx) { return (nx + 15) / 16 * 16; }

// The stride of the widest grid the capacity holds, which every field can take.
inline constexpr int field_stride = row_stride_for(nxm);

// A 2-D field of nxm x nzm reals, indexed (i,k) from 1, X VARIES FASTEST,
// rows stride() apart.  Column 1, column nx, level 1 and level nz of a run
// are ghost points; the interior is i = 2..nx-1, k = 2..nz-1.  Element (i,k)
// lives at v[lead + i + (k-1)*stride()]; the lead pads the front so that
// (2,1) is on a line boundary and row(k)[i] is (i,k) without pointer tricks
// (row(k)[0] is the element before (1,k): a pad, or (nx,k-1) where the
// stride is nx itself; nothing reads it).  data() (element (1,1)) has leading
// dimension stride().  Between column nx of a row and column 1 of the next
// lie stride() - nx pads, which hold zeros: nothing writes them but the time
// filter, which keeps them zeros.
//
// The stride is the capacity's until the state's grid sets it for all its
// fields at once (set_row_stride), before any field holds data: the fields of
// one state always share it, so a loop over several of them may take its
// rows from one offset per level (row_at) instead of one per field.
struct alignas(64) Field2D {
  static constexpr int lead = 14;  // (2,1) at v[16]
  float v[lead + field_stride * nzm];

  int stride() const { return stride_; }
  float& operator()(int i, int k) { return v[lead + i + (k - 1) * stride_]; }
  float operator()(int i, int k) const { return v[lead + i + (k - 1) * stride_]; }
  // Row pointer for inner loops: row(k)[i] is element (i,k), i from 1.
  float* row(int k) { return v + lead + (k - 1) * stride_; }
  const float* row(int k) const { return v + lead + (k - 1) * stride_; }
  // The row that starts `offset` = (k-1)*stride() after row 1, for a loop
  // that computes the offset of a level once for all its fields.
  float* row_at(std::ptrdiff_t offset) { return v + lead + offset; }
  const float* row_at(std::ptrdiff_t offset) const { return v + lead + offset; }
  // Element (1,1), for routines that take a Fortran-style array with leading dimension stride().
  float* data() { return v + lead + 1; }
  const float* data() const { return v + lead + 1; }

  // Only for the state's set_row_stride, which sets every field's at once.
  void set_stride(int stride) { stride_ = stride; }

 private:
  int stride_ = field_stride;

  // The fields of the state's blocks lie one after another.  The size of a
  // field makes one that follows another start 13 cache lines after it
  // within each 4 KiB, the span of the first-level cache's 64 sets: the rows
  // of one level of several fields, which a loop reads together, then fall
  // on different sets instead of all starting one line apart.
  // Measured: the compressible step 0.94-0.98x at 51 x 42 to 201 x 122, even
  // at 503 x 122, against fields one line apart within 4 KiB.
  static constexpr int line = 64, lines_in_4k = 64;
  static constexpr int lines_used =
      (static_cast<int>(sizeof(float)) * (lead + field_stride * nzm) + static_cast<int>(sizeof(int)) + line - 1) / line;
  static constexpr int spread_lines = (13 - lines_used % lines_in_4k + lines_in_4k - 1) % lines_in_4k + 1;
  [[maybe_unused]] char spread_[spread_lines * line];  // only its size counts
};
static_assert(sizeof(Field2D) / 64 % 64 == 13, "consecutive fields 13 lines apart within 4 KiB");

// The row offsets of level k and of the levels above and below it, for
// fields of row stride `stride`: row_at(at) is row(k).
struct LevelRows {
  std::ptrdiff_t at, up, down;
  LevelRows(int stride, int k) : at(static_cast<std::ptrdiff_t>(k - 1) * stride), up(at + stride), down(at - stride) {}
};

// A 1-D array of n reals indexed from 1 (element 0 is a pad).
template <int N>
struct Vec1 {
  float v[N + 1];

  float& operator[](int i) { return v[i]; }
  float operator[](int i) const { return v[i]; }
  float* data() { return v + 1; }  // element 1
  const float* data() const { return v + 1; }
};

using Profile = Vec1<nzm>;  // vertical profile, indexed k
using Row = Vec1<nxm>;      // horizontal row, indexed i

}  // namespace kosa
