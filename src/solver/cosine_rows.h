// Row kernels of the cosine solver (cosine_solver.h): two real rows in
// Makhoul's order as one complex signal and back, the complex spectrum of such
// a pair taken apart into the two rows' DCT-II modes and joined again, and the
// elimination along z of every mode at once.
//
// Each kernel has a portable form, one plain loop in the order of its
// formula, and on machines with 512-bit vectors a vector form for m >= 16
// that moves the same values with permutes: the reversed halves of Makhoul's
// order and the mirrored reads Z(m-p) become reversed vector loads, and the
// interleaved complex values are taken apart and put together in registers.
// Every float operation is the portable form's, on the same operands, so both
// give the same bits; only the data movement differs.
#pragma once

namespace kosa::solver {

// z = scale * (xa + i xb) in Makhoul's order: z(k) = x(2k) for 2k < m and
// z(m-1-k) = x(2k+1), m complex values interleaved (re, im).
void pack_pair(int m, float scale, const float* xa, const float* xb, float* z);

// The reverse: xa, xb from the real and imaginary parts of z.
void unpack_pair(int m, const float* z, float* xa, float* xb);

// The two real rows' DCT-II modes from Z = DFT(va + i vb) (m complex values
// interleaved): with W = exp(-i pi p/2m),
// a(p) = Re(W (Z(p) + conj Z(m-p)))/2,  b(p) = Im(W (Z(p) - conj Z(m-p)))/2,
// as half_cos(p) (re sums) + half_sin(p) (im differences) and so on, and
// a(0), b(0) the real and imaginary parts of Z(0).
void split_spectra(int m, const float* z, const float* half_cos, const float* half_sin, float* a, float* b);

// The reverse: Z(p) = conj W (a(p) + b(m-p) + i (b(p) - a(m-p))), whose
// inverse DFT is va + i vb (times m), interleaved.
void join_spectra(int m, const float* a, const float* b, const float* cosine, const float* sine, float* z);

// Both sweeps of the elimination, n rows of ld modes (ld a multiple of 16),
// with the couplings an, cn and the inverse pivots of every row and mode:
// down, row(j) -= (an(j) pivot(j-1)) row(j-1); row(n-1) *= pivot(n-1); up,
// row(j) = (row(j) - cn(j) row(j+1)) pivot(j).
constexpr int sweep_block = 16;
void sweep_modes(int n, int ld, const float* an, const float* cn, const float* inverse_pivot, float* modes);
// The same for the modes first .. end-1 alone (multiples of sweep_block):
// every mode is swept on its own, so the modes may go in any grouping.
void sweep_mode_columns(int n, int ld, int first, int end, const float* an, const float* cn, const float* inverse_pivot,
                        float* modes);

// The portable forms themselves, on every machine (the vector forms are held
// to them bit for bit).
namespace portable {
void pack_pair(int m, float scale, const float* xa, const float* xb, float* z);
void unpack_pair(int m, const float* z, float* xa, float* xb);
void split_spectra(int m, const float* z, const float* half_cos, const float* half_sin, float* a, float* b);
void join_spectra(int m, const float* a, const float* b, const float* cosine, const float* sine, float* z);
void sweep_modes(int n, int ld, const float* an, const float* cn, const float* inverse_pivot, float* modes);
void sweep_mode_columns(int n, int ld, int first, int end, const float* an, const float* cn, const float* inverse_pivot,
                        float* modes);
}  // namespace portable

}  // namespace kosa::solver
