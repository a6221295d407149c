// Row kernels of the cosine transforms: plain loops, and 512-bit vector forms
// of the same operations where the machine has them.
#include "solver/cosine_rows.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#if defined(__AVX512F__)
#include <immintrin.h>
#endif

namespace kosa::solver {

namespace portable {

void pack_pair(int m, float scale, const float* __restrict xa, const float* __restrict xb, float* __restrict z) {
  for (int k = 0; k < m / 2; ++k) {
    z[2 * k] = scale * xa[2 * k];
    z[2 * k + 1] = scale * xb[2 * k];
    z[2 * (m - 1 - k)] = scale * xa[2 * k + 1];
    z[2 * (m - 1 - k) + 1] = scale * xb[2 * k + 1];
  }
  if (m % 2 == 1) {
    z[m - 1] = scale * xa[m - 1];
    z[m] = scale * xb[m - 1];
  }
}

void unpack_pair(int m, const float* __restrict z, float* __restrict xa, float* __restrict xb) {
  for (int k = 0; k < m / 2; ++k) {
    xa[2 * k] = z[2 * k];
    xb[2 * k] = z[2 * k + 1];
    xa[2 * k + 1] = z[2 * (m - 1 - k)];
    xb[2 * k + 1] = z[2 * (m - 1 - k) + 1];
  }
  if (m % 2 == 1) {
    xa[m - 1] = z[m - 1];
    xb[m - 1] = z[m];
  }
}

void split_spectra(int m, const float* __restrict z, const float* __restrict half_cos, const float* __restrict half_sin,
                   float* __restrict a, float* __restrict b) {
  a[0] = z[0];
  b[0] = z[1];
  for (int p = 1; p < m; ++p) {
    const float zr = z[2 * p], zi = z[2 * p + 1], zr_mirror = z[2 * (m - p)], zi_mirror = z[2 * (m - p) + 1];
    a[p] = half_cos[p] * (zr + zr_mirror) + half_sin[p] * (zi - zi_mirror);
    b[p] = half_cos[p] * (zi + zi_mirror) - half_sin[p] * (zr - zr_mirror);
  }
}

void join_spectra(int m, const float* __restrict a, const float* __restrict b, const float* __restrict cosine,
                  const float* __restrict sine, float* __restrict z) {
  z[0] = a[0];
  z[1] = b[0];
  for (int p = 1; p < m; ++p) {
    const float re = a[p] + b[m - p], im = b[p] - a[m - p];
    z[2 * p] = cosine[p] * re - sine[p] * im;
    z[2 * p + 1] = cosine[p] * im + sine[p] * re;
  }
}

namespace {

// The sweeps' row kernels, on distinct rows (restrict, so that they vectorise
// over the modes).
void eliminate_below(int count, float coupling, const float* __restrict below, const float* __restrict pivot_below,
                     float* __restrict row) {
  for (int p = 0; p < count; ++p) row[p] -= (coupling * pivot_below[p]) * below[p];
}

void scale_row(int count, const float* __restrict pivot, float* __restrict row) {
  for (int p = 0; p < count; ++p) row[p] *= pivot[p];
}

void substitute_above(int count, float coupling, const float* __restrict above, const float* __restrict pivot,
                      float* __restrict row) {
  for (int p = 0; p < count; ++p) row[p] = (row[p] - coupling * above[p]) * pivot[p];
}

}  // namespace

void sweep_modes(int n, int ld, const float* an, const float* cn, const float* inverse_pivot, float* modes) {
  sweep_mode_columns(n, ld, 0, ld, an, cn, inverse_pivot, modes);
}

void sweep_mode_columns(int n, int ld, int first, int end, const float* an, const float* cn, const float* inverse_pivot,
                        float* modes) {
  const int count = end - first;
  const auto at = [ld, first](auto* rows, int j) { return rows + static_cast<size_t>(j) * ld + first; };
  for (int j = 1; j < n; ++j) eliminate_below(count, an[j], at(modes, j - 1), at(inverse_pivot, j - 1), at(modes, j));
  scale_row(count, at(inverse_pivot, n - 1), at(modes, n - 1));
  for (int j = n - 2; j >= 0; --j) substitute_above(count, cn[j], at(modes, j + 1), at(inverse_pivot, j), at(modes, j));
}

}  // namespace portable

#if defined(__AVX512F__)

namespace {

// The vector forms work on blocks of 16 samples.  Whole blocks run from the
// start of the row; the last, partial one is done as the whole block ending
// at the row's end (for Makhoul's order: at an even sample), overlapping
// blocks done already: each writes the same values again.  So every load
// stays inside its row, and no lane is left to scalar code.
constexpr int lanes = 16;

// Lane l of a permute index: from the first operand (i) or the second (16 + i).
__m512i indices(int (*lane)(int)) {
  alignas(64) int v[lanes];
  for (int l = 0; l < lanes; ++l) v[l] = lane(l);
  return _mm512_load_si512(v);
}

// Makhoul's order for the samples s .. s+15 of both rows (s even): the even
// samples go forward to z(s/2 ..), as (re, im) pairs from xa and xb, and the
// odd ones backward to the pairs that end at float 2m - s.
void pack_block(int m, int s, __m512 scale, const float* xa, const float* xb, float* z, __m512i forward,
                __m512i backward) {
  const __m512 a = _mm512_mul_ps(scale, _mm512_loadu_ps(xa + s));
  const __m512 b = _mm512_mul_ps(scale, _mm512_loadu_ps(xb + s));
  _mm512_storeu_ps(z + s, _mm512_permutex2var_ps(a, forward, b));
  _mm512_storeu_ps(z + 2 * m - s - lanes, _mm512_permutex2var_ps(a, backward, b));
}

void unpack_block(int m, int s, const float* z, float* xa, float* xb, __m512i to_a, __m512i to_b) {
  const __m512 head = _mm512_loadu_ps(z + s);
  const __m512 tail = _mm512_loadu_ps(z + 2 * m - s - lanes);
  _mm512_storeu_ps(xa + s, _mm512_permutex2var_ps(head, to_a, tail));
  _mm512_storeu_ps(xb + s, _mm512_permutex2var_ps(head, to_b, tail));
}

// The start of the block of 16 samples that ends at the last even sample
// before m's middle: blocks must start at an even sample.
int last_pair_block(int m) { return (m - lanes) & ~1; }

void split_block(int m, int p, const float* z, const float* half_cos, const float* half_sin, float* a, float* b,
                 __m512i re, __m512i im, __m512i re_mirror, __m512i im_mirror) {
  // Z(p .. p+15) and, reversed, Z(m-p .. m-p-15), taken apart into real and
  // imaginary parts.
  const __m512 head0 = _mm512_loadu_ps(z + 2 * p), head1 = _mm512_loadu_ps(z + 2 * p + lanes);
  const __m512 tail0 = _mm512_loadu_ps(z + 2 * (m - p) - 30), tail1 = _mm512_loadu_ps(z + 2 * (m - p) - 14);
  const __m512 zr = _mm512_permutex2var_ps(head0, re, head1), zi = _mm512_permutex2var_ps(head0, im, head1);
  const __m512 zr_mirror = _mm512_permutex2var_ps(tail0, re_mirror, tail1);
  const __m512 zi_mirror = _mm512_permutex2var_ps(tail0, im_mirror, tail1);
  const __m512 hc = _mm512_loadu_ps(half_cos + p), hs = _mm512_loadu_ps(half_sin + p);
  _mm512_storeu_ps(a + p, _mm512_add_ps(_mm512_mul_ps(hc, _mm512_add_ps(zr, zr_mirror)),
                                        _mm512_mul_ps(hs, _mm512_sub_ps(zi, zi_mirror))));
  _mm512_storeu_ps(b + p, _mm512_sub_ps(_mm512_mul_ps(hc, _mm512_add_ps(zi, zi_mirror)),
                                        _mm512_mul_ps(hs, _mm512_sub_ps(zr, zr_mirror))));
}

void join_block(int m, int p, const float* a, const float* b, const float* cosine, const float* sine, float* z,
                __m512i reverse, __m512i low, __m512i high) {
  // Both operands of the two-source permute the same vector: g++ 12 warns on
  // the undefined operand of its one-source form.
  const __m512 a_tail = _mm512_loadu_ps(a + m - p - (lanes - 1)), b_tail = _mm512_loadu_ps(b + m - p - (lanes - 1));
  const __m512 a_mirror = _mm512_permutex2var_ps(a_tail, reverse, a_tail);
  const __m512 b_mirror = _mm512_permutex2var_ps(b_tail, reverse, b_tail);
  const __m512 re = _mm512_add_ps(_mm512_loadu_ps(a + p), b_mirror);
  const __m512 im = _mm512_sub_ps(_mm512_loadu_ps(b + p), a_mirror);
  const __m512 c = _mm512_loadu_ps(cosine + p), s = _mm512_loadu_ps(sine + p);
  const __m512 zr = _mm512_sub_ps(_mm512_mul_ps(c, re), _mm512_mul_ps(s, im));
  const __m512 zi = _mm512_add_ps(_mm512_mul_ps(c, im), _mm512_mul_ps(s, re));
  _mm512_storeu_ps(z + 2 * p, _mm512_permutex2var_ps(zr, low, zi));
  _mm512_storeu_ps(z + 2 * p + lanes, _mm512_permutex2var_ps(zr, high, zi));
}

}  // namespace

void pack_pair(int m, float scale, const float* __restrict xa, const float* __restrict xb, float* __restrict z) {
  if (m < lanes) return portable::pack_pair(m, scale, xa, xb, z);
  const __m512 s = _mm512_set1_ps(scale);
  // Even lane l: xa(s+l); odd lane: xb(s+l-1).  Backward, the pair of float
  // 2m-s-16+l: xa(s+15-l) in even lanes, xb(s+16-l) in odd ones.
  const __m512i forward = indices([](int l) { return l % 2 == 0 ? l : lanes + l - 1; });
  const __m512i backward = indices([](int l) { return l % 2 == 0 ? 15 - l : lanes + 16 - l; });
  int s0 = 0;
  for (; s0 + lanes <= m; s0 += lanes) pack_block(m, s0, s, xa, xb, z, forward, backward);
  if (s0 < m - 1) pack_block(m, last_pair_block(m), s, xa, xb, z, forward, backward);
  if (m % 2 == 1) {
    z[m - 1] = scale * xa[m - 1];
    z[m] = scale * xb[m - 1];
  }
}

void unpack_pair(int m, const float* __restrict z, float* __restrict xa, float* __restrict xb) {
  if (m < lanes) return portable::unpack_pair(m, z, xa, xb);
  // Even sample s+l: float s+l of z to xa, s+l+1 to xb; odd: floats
  // 2m-1-(s+l) and 2m-(s+l), lanes 15-l and 16-l of the block ending at
  // float 2m-s.
  const __m512i to_a = indices([](int l) { return l % 2 == 0 ? l : lanes + 15 - l; });
  const __m512i to_b = indices([](int l) { return l % 2 == 0 ? l + 1 : lanes + 16 - l; });
  int s0 = 0;
  for (; s0 + lanes <= m; s0 += lanes) unpack_block(m, s0, z, xa, xb, to_a, to_b);
  if (s0 < m - 1) unpack_block(m, last_pair_block(m), z, xa, xb, to_a, to_b);
  if (m % 2 == 1) {
    xa[m - 1] = z[m - 1];
    xb[m - 1] = z[m];
  }
}

void split_spectra(int m, const float* __restrict z, const float* __restrict half_cos, const float* __restrict half_sin,
                   float* __restrict a, float* __restrict b) {
  if (m <= lanes) return portable::split_spectra(m, z, half_cos, half_sin, a, b);
  // Re Z(p+l), Im Z(p+l): floats 2l, 2l+1 of the 32 from 2p; Re Z(m-p-l),
  // Im Z(m-p-l): floats 30-2l, 31-2l of the 32 from 2(m-p)-30.
  const __m512i re = indices([](int l) { return 2 * l; });
  const __m512i im = indices([](int l) { return 2 * l + 1; });
  const __m512i re_mirror = indices([](int l) { return 30 - 2 * l; });
  const __m512i im_mirror = indices([](int l) { return 31 - 2 * l; });
  a[0] = z[0];
  b[0] = z[1];
  int p = 1;
  for (; p + lanes <= m; p += lanes) split_block(m, p, z, half_cos, half_sin, a, b, re, im, re_mirror, im_mirror);
  if (p < m) split_block(m, m - lanes, z, half_cos, half_sin, a, b, re, im, re_mirror, im_mirror);
}

void join_spectra(int m, const float* __restrict a, const float* __restrict b, const float* __restrict cosine,
                  const float* __restrict sine, float* __restrict z) {
  if (m <= lanes) return portable::join_spectra(m, a, b, cosine, sine, z);
  const __m512i reverse = indices([](int l) { return 15 - l; });
  // (re, im) of p+l interleaved: the first 8 pairs, then the last 8.
  const __m512i low = indices([](int l) { return l / 2 + (l % 2 == 0 ? 0 : lanes); });
  const __m512i high = indices([](int l) { return 8 + l / 2 + (l % 2 == 0 ? 0 : lanes); });
  z[0] = a[0];
  z[1] = b[0];
  int p = 1;
  for (; p + lanes <= m; p += lanes) join_block(m, p, a, b, cosine, sine, z, reverse, low, high);
  if (p < m) join_block(m, m - lanes, a, b, cosine, sine, z, reverse, low, high);
}

namespace {

// Both sweeps over a column of `vectors` x 16 modes from p0: the row just
// computed stays in registers for the next, so that each step waits only
// for its own multiply and subtraction, not for a store and a load.
template <int vectors>
void sweep_column(int n, int ld, int p0, const float* an, const float* cn, const float* inverse_pivot, float* modes) {
  const auto at = [ld, p0](auto* rows, int j) { return rows + static_cast<size_t>(j) * ld + p0; };
  __m512 previous[vectors];
  for (int v = 0; v < vectors; ++v) previous[v] = _mm512_loadu_ps(at(modes, 0) + v * lanes);
  for (int j = 1; j < n; ++j) {
    const __m512 coupling = _mm512_set1_ps(an[j]);
    const float* pivot_below = at(inverse_pivot, j - 1);
    float* row = at(modes, j);
    for (int v = 0; v < vectors; ++v) {
      const __m512 factor = _mm512_mul_ps(coupling, _mm512_loadu_ps(pivot_below + v * lanes));
      previous[v] = _mm512_sub_ps(_mm512_loadu_ps(row + v * lanes), _mm512_mul_ps(factor, previous[v]));
      _mm512_storeu_ps(row + v * lanes, previous[v]);
    }
  }
  {
    const float* pivot = at(inverse_pivot, n - 1);
    float* row = at(modes, n - 1);
    for (int v = 0; v < vectors; ++v) {
      previous[v] = _mm512_mul_ps(previous[v], _mm512_loadu_ps(pivot + v * lanes));
      _mm512_storeu_ps(row + v * lanes, previous[v]);
    }
  }
  for (int j = n - 2; j >= 0; --j) {
    const __m512 coupling = _mm512_set1_ps(cn[j]);
    const float* pivot = at(inverse_pivot, j);
    float* row = at(modes, j);
    for (int v = 0; v < vectors; ++v) {
      const __m512 difference = _mm512_sub_ps(_mm512_loadu_ps(row + v * lanes), _mm512_mul_ps(coupling, previous[v]));
      previous[v] = _mm512_mul_ps(difference, _mm512_loadu_ps(pivot + v * lanes));
      _mm512_storeu_ps(row + v * lanes, previous[v]);
    }
  }
}

}  // namespace

namespace {

// Columns of up to eight vectors: eight rows' worth of registers in flight.
constexpr int widest = 8;
using SweepColumn = void (*)(int, int, int, const float*, const float*, const float*, float*);

template <int... widths>
constexpr std::array<SweepColumn, sizeof...(widths)> sweep_columns(std::integer_sequence<int, widths...>) {
  return {&sweep_column<widths + 1>...};
}

}  // namespace

void sweep_modes(int n, int ld, const float* an, const float* cn, const float* inverse_pivot, float* modes) {
  sweep_mode_columns(n, ld, 0, ld, an, cn, inverse_pivot, modes);
}

void sweep_mode_columns(int n, int ld, int first, int end, const float* an, const float* cn, const float* inverse_pivot,
                        float* modes) {
  constexpr auto column_of = sweep_columns(std::make_integer_sequence<int, widest>());  // [vectors - 1]
  for (int p0 = first; p0 < end;) {
    const int vectors = std::min(widest, (end - p0) / lanes);
    column_of[vectors - 1](n, ld, p0, an, cn, inverse_pivot, modes);
    p0 += vectors * lanes;
  }
}

#else

void pack_pair(int m, float scale, const float* xa, const float* xb, float* z) {
  portable::pack_pair(m, scale, xa, xb, z);
}
void unpack_pair(int m, const float* z, float* xa, float* xb) { portable::unpack_pair(m, z, xa, xb); }
void split_spectra(int m, const float* z, const float* half_cos, const float* half_sin, float* a, float* b) {
  portable::split_spectra(m, z, half_cos, half_sin, a, b);
}
void join_spectra(int m, const float* a, const float* b, const float* cosine, const float* sine, float* z) {
  portable::join_spectra(m, a, b, cosine, sine, z);
}
void sweep_modes(int n, int ld, const float* an, const float* cn, const float* inverse_pivot, float* modes) {
  portable::sweep_modes(n, ld, an, cn, inverse_pivot, modes);
}
void sweep_mode_columns(int n, int ld, int first, int end, const float* an, const float* cn, const float* inverse_pivot,
                        float* modes) {
  portable::sweep_mode_columns(n, ld, first, end, an, cn, inverse_pivot, modes);
}

#endif

}  // namespace kosa::solver
