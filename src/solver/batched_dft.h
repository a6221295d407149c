// Complex DFTs of length n for a batch of rows, forward and backward, between
// two fixed buffers: FFTW's plans when n has only small prime factors, and
// otherwise (as 199 or 251, primes, or 501 = 3 x 167, the full-capacity grid)
// Bluestein's chirp-z algorithm on FFTW transforms of a length L whose plans
// are fast, where FFTW itself would fall back on far slower generic, Rader or
// Bluestein plans.  Both are exact up to rounding; the choice depends only on
// n, so it is the same in every run.
//
// Bluestein (L. I. Bluestein, IEEE Trans. Audio Electroacoust. 18, 1970):
// with the chirp c(k) = exp(i pi k^2/n), nk = (n^2 + k^2 - (k-n)^2)/2 turns
// the DFT into X(k) = conj c(k) sum_j (x(j) conj c(j)) c(k-j), a convolution,
// computed circularly with FFTs of a length L >= 2n - 1 (or a little shorter,
// with the few aliased terms of the circular convolution undone directly).
#pragma once

#include <vector>

#include "solver/fftw_buffer.h"

namespace kosa::solver {

class BatchedDft {
 public:
  BatchedDft() = default;
  ~BatchedDft();
  BatchedDft(const BatchedDft&) = delete;
  BatchedDft& operator=(const BatchedDft&) = delete;

  // The length L of the chirp-z path's transforms for DFTs of length n >= 20
  // with a prime factor above 13: of the lengths whose FFTW plans are fast
  // (64, 80, 96, 160, 192, 256, 320, 384, 400, 512, 640, 1024, then powers of
  // two), the one that costs least: the smallest L >= 2n - 1, or a shorter one
  // (>= n) by e whose circular convolution's aliased terms are undone, cost
  // L + e(e+1)/2.  0 for the others, which take FFTW's own plan.
  static int chirp_z_length(int n);

  // Rows of n complex values (interleaved re, im), `rows` of them, ld complex
  // values apart, in `signal` and `spectrum` (which must outlive this).
  // Returns false when FFTW cannot plan.
  bool prepare(int n, int rows, int ld, float* signal, float* spectrum);
  // spectrum = DFT(signal), exp(-2 pi i jk/n); signal = unnormalised inverse of spectrum.
  void forward();
  void backward();
  bool uses_chirp_z() const { return chirp_length_ > 0; }

 private:
  void release();
  bool plan_chirp_z(int length);
  bool prepare_chirp_z(int length);
  void chirp_z(const float* in, float* out, const std::vector<float>& weight, const FftwBuffer& kernel,
               const std::vector<float>& correction);

  static constexpr int chunk_rows = 4;  // rows per chirp-z pass: 4 x L complex stay in cache

  int n_ = 0, rows_ = 0, ld_ = 0;
  float* signal_ = nullptr;
  float* spectrum_ = nullptr;
  void* forward_ = nullptr;   // direct plans, signal -> spectrum
  void* backward_ = nullptr;  // and spectrum -> signal
  // Bluestein: the chirps conj c (forward) and c (backward), the transformed
  // convolution kernels (divided by L), the padded rows of one chunk and their
  // transforms, and the transforms' plans.
  int chirp_length_ = 0;
  std::vector<float> forward_weight_, backward_weight_;
  std::vector<float> forward_correction_, backward_correction_;  // c(s) - c(L-s) of the aliased s
  FftwBuffer forward_kernel_, backward_kernel_;
  FftwBuffer work_, transformed_, convolved_;  // chunk_rows padded rows each
  void* work_forward_ = nullptr;
  void* work_backward_ = nullptr;
};

}  // namespace kosa::solver
