// The arrays of the model, sized for the run's grid: 2-D fields, vertical
// profiles, horizontal rows.  They are views of memory that the state
// allocates once for the grid (model_state.h, size_fields), or that a
// StandaloneField owns.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>

namespace kosa {

// The row stride of a grid of nx columns: nx rounded up to whole 64-byte
// cache lines, so that with the field aligned to a line the first interior
// point (2,k) of every row starts a line and a row's interior is whole
// vectors but for its last one.  Rows no wider than the grid keep the fields
// of a level close together (a row of the default grid is 7 lines, not 32).
constexpr int row_stride_for(int nx) { return (nx + 15) / 16 * 16; }

// A 2-D field of nx x nz reals, indexed (i,k) from 1, X VARIES FASTEST,
// rows stride() apart.  Column 1, column nx, level 1 and level nz are ghost
// points; the interior is i = 2..nx-1, k = 2..nz-1.  Element (i,k) lives at
// values()[lead + i + (k-1)*stride()]; the lead pads the front so that (2,1)
// is on a line boundary and row(k)[i] is (i,k) without pointer tricks
// (row(k)[0] is the element before (1,k): a pad, or (nx,k-1) where the
// stride is nx itself; nothing reads it).  data() (element (1,1)) has leading
// dimension stride().  Between column nx of a row and column 1 of the next
// lie stride() - nx pads, which hold zeros: nothing writes them but the time
// filter, which keeps them zeros.
//
// The fields of one state share their stride and their level count, set for
// all of them at once when the state is sized for the grid: a loop over
// several of them may take its rows from one offset per level (row_at)
// instead of one per field.  A field is a view: it is not copied (a copy
// would share the values), only its values are.
class Field2D {
 public:
  static constexpr int lead = 14;  // (2,1) at values()[16]

  // The floats a field of nz levels at row stride `stride` takes: the lead,
  // element 0 of row 1, and nz rows of `stride` elements from (1,k).
  static constexpr std::size_t length_for(int stride, int nz) {
    return static_cast<std::size_t>(lead) + 1 + static_cast<std::size_t>(stride) * static_cast<std::size_t>(nz);
  }

  Field2D() = default;
  Field2D(const Field2D&) = delete;
  Field2D& operator=(const Field2D&) = delete;

  int stride() const { return stride_; }
  int levels() const { return nz_; }
  float& operator()(int i, int k) { return v_[lead + i + (k - 1) * stride_]; }
  float operator()(int i, int k) const { return v_[lead + i + (k - 1) * stride_]; }
  // Row pointer for inner loops: row(k)[i] is element (i,k), i from 1.
  float* row(int k) { return v_ + lead + (k - 1) * stride_; }
  const float* row(int k) const { return v_ + lead + (k - 1) * stride_; }
  // The row that starts `offset` = (k-1)*stride() after row 1, for a loop
  // that computes the offset of a level once for all its fields.
  float* row_at(std::ptrdiff_t offset) { return v_ + lead + offset; }
  const float* row_at(std::ptrdiff_t offset) const { return v_ + lead + offset; }
  // Element (1,1), for routines that take a Fortran-style array with leading dimension stride().
  float* data() { return v_ + lead + 1; }
  const float* data() const { return v_ + lead + 1; }
  // Every float of the field: the lead, the rows and the pads between them.
  std::span<float> values() { return {v_, length_for(stride_, nz_)}; }
  std::span<const float> values() const { return {v_, length_for(stride_, nz_)}; }

  // Exchanges the values of two fields of one state (the same stride and
  // levels) by exchanging what they view: the time levels of a step take
  // their new roles without a value copied.
  friend void swap_values(Field2D& a, Field2D& b) noexcept { std::swap(a.v_, b.v_); }

  // Only for the state's sizing (and StandaloneField): the field's floats
  // from `storage`, 64-byte aligned, length_for(stride, nz) of them.
  void attach(float* storage, int stride, int nz) {
    v_ = storage;
    stride_ = stride;
    nz_ = nz;
  }

 private:
  float* v_ = nullptr;
  int stride_ = 0;
  int nz_ = 0;
};

// The values of `from` into `to`, a field of the same stride and levels.
inline void copy_values(const Field2D& from, Field2D& to) {
  const std::span<const float> v = from.values();
  std::copy(v.begin(), v.end(), to.values().begin());
}

// The row offsets of level k and of the levels above and below it, for
// fields of row stride `stride`: row_at(at) is row(k).
struct LevelRows {
  std::ptrdiff_t at, up, down;
  LevelRows(int stride, int k) : at(static_cast<std::ptrdiff_t>(k - 1) * stride), up(at + stride), down(at - stride) {}
};

// A 1-D array of n reals indexed from 1 (element 0 is a pad): a vertical
// profile (n = nz, indexed k) or a horizontal row (n = nx, indexed i).
class Vec1 {
 public:
  Vec1() = default;
  Vec1(const Vec1&) = delete;
  Vec1& operator=(const Vec1&) = delete;

  float& operator[](int i) { return v_[i]; }
  float operator[](int i) const { return v_[i]; }
  float* data() { return v_ + 1; }  // element 1
  const float* data() const { return v_ + 1; }
  int size() const { return n_; }  // elements 1..size()
  // Every float, the pad at 0 included.
  std::span<float> values() { return {v_, static_cast<std::size_t>(n_) + 1}; }
  std::span<const float> values() const { return {v_, static_cast<std::size_t>(n_) + 1}; }

  // Only for the state's sizing: n + 1 floats from `storage`.
  void attach(float* storage, int n) {
    v_ = storage;
    n_ = n;
  }

 private:
  float* v_ = nullptr;
  int n_ = 0;
};

using Profile = Vec1;  // vertical profile, indexed k = 1..nz
using Row = Vec1;      // horizontal row, indexed i = 1..nx

// A field that owns its values, outside any state: zero-filled at the stride
// of a grid of nx columns, or a copy of another field's values (its stride
// and levels too), for keeping a field as it was.
class StandaloneField : public Field2D {
 public:
  StandaloneField(int nx, int nz);
  explicit StandaloneField(const Field2D& values_of);
  StandaloneField(const StandaloneField& other) : StandaloneField(static_cast<const Field2D&>(other)) {}
  StandaloneField& operator=(const StandaloneField&) = delete;

 private:
  struct Free {
    void operator()(float* p) const;
  };
  void allocate(int stride, int nz);
  std::unique_ptr<float[], Free> storage_;
};

}  // namespace kosa
