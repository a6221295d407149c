// Batched complex DFTs: FFTW directly, or Bluestein's algorithm for lengths
// with large prime factors.
#include "solver/batched_dft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kosa::solver {

namespace {

fftwf_plan as_plan(void* p) { return static_cast<fftwf_plan>(p); }
fftwf_complex* as_complex(float* p) { return reinterpret_cast<fftwf_complex*>(p); }

int largest_prime_factor(int n) {
  int largest = 1;
  for (int f = 2; f * f <= n; ++f)
    while (n % f == 0) {
      largest = f;
      n /= f;
    }
  return n > 1 ? std::max(largest, n) : largest;
}

// The complex products of the chirp-z path, each component rounded as
// written: two products, then their difference or sum (no contraction, as
// everywhere in the model).  g++ 12's loop vectoriser builds such loops with
// fused multiply-adds (vfmaddsub) even under -ffp-contract=off, so for g++
// they are kept out of it; every compiler then computes what is written.
#if defined(__GNUC__) && !defined(__clang__)
#define KOSA_PRODUCTS_AS_WRITTEN __attribute__((optimize("no-tree-loop-vectorize")))
#else
#define KOSA_PRODUCTS_AS_WRITTEN
#endif

inline void product(float ar, float ai, float br, float bi, float* __restrict z) {
  z[0] = ar * br - ai * bi;
  z[1] = ar * bi + ai * br;
}

// z = a * b for complex numbers stored as (re, im); z may not overlap a or b.
KOSA_PRODUCTS_AS_WRITTEN void multiply(int count, const float* __restrict a, const float* __restrict b,
                                       float* __restrict z) {
  for (int k = 0; k < count; ++k) product(a[2 * k], a[2 * k + 1], b[2 * k], b[2 * k + 1], z + 2 * k);
}

// z = z * b.
KOSA_PRODUCTS_AS_WRITTEN void multiply_in_place(int count, float* __restrict z, const float* __restrict b) {
  for (int k = 0; k < count; ++k) product(z[2 * k], z[2 * k + 1], b[2 * k], b[2 * k + 1], z + 2 * k);
}

}  // namespace

int BatchedDft::chirp_z_length(int n) {
  // FFTW has straight-line code for the factors up to 13.  A larger prime
  // factor costs it a generic O(p^2) pass, Rader's algorithm or its own
  // Bluestein, slower per point than the chirp-z path; only below 20 points
  // (17 and 19 themselves) is its generic pass the faster (BM_Solve of
  // bench/solver_bench.cpp at such lengths).
  if (n < 20 || largest_prime_factor(n) <= 13) return 0;
  // Lengths whose estimated plans are vector code throughout; other products
  // of small primes (128, 200, 480, 672, 768, 800, ...) take longer per
  // point, so the next of these costs less.  Beyond them, powers of two.
  constexpr int fast[] = {64, 80, 96, 160, 192, 256, 320, 384, 400, 512, 640, 1024};
  if (2 * n - 1 > fast[std::size(fast) - 1]) {
    int length = 2 * fast[std::size(fast) - 1];
    while (length < 2 * n - 1) length *= 2;
    return length;
  }
  // One shorter than 2n - 1 by e costs e(e+1)/2 products per row to undo the
  // aliasing (prepare_chirp_z), each, in their short loops, about as much as
  // one point of the transforms: worth it a little short of a fast length
  // (m = 331: 640 and 231 products instead of 1024).
  int best = 0;
  int best_cost = 0;
  for (int length : fast) {
    if (length < n) continue;
    const int excess = std::max(0, 2 * n - 1 - length);
    const int cost = length + excess * (excess + 1) / 2;
    if (best == 0 || cost < best_cost) {
      best = length;
      best_cost = cost;
    }
    if (excess == 0) break;
  }
  return best;
}

BatchedDft::~BatchedDft() { release(); }

void BatchedDft::release() {
  for (void** p : {&forward_, &backward_, &work_forward_, &work_backward_}) {
    if (*p) fftwf_destroy_plan(as_plan(*p));
    *p = nullptr;
  }
  chirp_length_ = 0;
}

bool BatchedDft::prepare(int n, int rows, int ld, float* signal, float* spectrum) {
  release();
  n_ = n;
  rows_ = rows;
  ld_ = ld;
  signal_ = signal;
  spectrum_ = spectrum;
  if (const int length = chirp_z_length(n); length > 0) {
    if (plan_chirp_z(length)) return prepare_chirp_z(length);
    release();
    return false;
  }

  // Some of FFTW's plans (its buffered transforms) allocate and free a work
  // buffer on every execution.  With glibc's fast bins such an allocation
  // first merges every small free chunk of the process; without fast bins it
  // is a plain free-list lookup.  The model allocates nothing in its time
  // loop, so nothing else notices.
#if defined(__GLIBC__)
  mallopt(M_MXFAST, 0);
#endif
  forward_ = fftwf_plan_many_dft(1, &n, rows, as_complex(signal), nullptr, 1, ld, as_complex(spectrum), nullptr, 1, ld,
                                 FFTW_FORWARD, FFTW_ESTIMATE);
  backward_ = fftwf_plan_many_dft(1, &n, rows, as_complex(spectrum), nullptr, 1, ld, as_complex(signal), nullptr, 1, ld,
                                  FFTW_BACKWARD, FFTW_ESTIMATE);
  if (!forward_ || !backward_) {
    release();
    return false;
  }
  return true;
}

// The chirp-z path's buffers and transforms: two transforms of length L and
// three products, a few rows at a time so that the padded rows stay in cache.
bool BatchedDft::plan_chirp_z(int length) {
  work_.reset(2 * static_cast<size_t>(length) * chunk_rows);
  transformed_.reset(2 * static_cast<size_t>(length) * chunk_rows);
  convolved_.reset(2 * static_cast<size_t>(length) * chunk_rows);
  fftwf_complex* work = as_complex(work_.data());
  fftwf_complex* transformed = as_complex(transformed_.data());
  fftwf_complex* convolved = as_complex(convolved_.data());
  work_forward_ = fftwf_plan_many_dft(1, &length, chunk_rows, work, nullptr, 1, length, transformed, nullptr, 1, length,
                                      FFTW_FORWARD, FFTW_ESTIMATE);
  work_backward_ = fftwf_plan_many_dft(1, &length, chunk_rows, transformed, nullptr, 1, length, convolved, nullptr, 1,
                                       length, FFTW_BACKWARD, FFTW_ESTIMATE);
  return work_forward_ && work_backward_;
}

// Its chirps and transformed kernels.
bool BatchedDft::prepare_chirp_z(int length) {
  const int n = n_;
  chirp_length_ = length;
  // Chirp angles from k^2 mod 2n in integers, so that they stay exact for every k.
  const double pi = 3.14159265358979323846;
  std::vector<double> angle(n);
  for (int k = 0; k < n; ++k) {
    const long long k2 = (static_cast<long long>(k) * k) % (2LL * n);
    angle[k] = pi * static_cast<double>(k2) / n;
  }
  forward_weight_.assign(2 * static_cast<size_t>(n), 0.0f);
  backward_weight_.assign(2 * static_cast<size_t>(n), 0.0f);
  for (int k = 0; k < n; ++k) {
    forward_weight_[2 * k] = backward_weight_[2 * k] = static_cast<float>(std::cos(angle[k]));
    forward_weight_[2 * k + 1] = static_cast<float>(-std::sin(angle[k]));
    backward_weight_[2 * k + 1] = static_cast<float>(std::sin(angle[k]));
  }
  // Kernels: c(k) (forward) and conj c(k) (backward) at k and L-k, their DFT
  // of length L, divided by L (the inverse transform's missing factor).
  for (auto [kernel, sign] : {std::pair{&forward_kernel_, 1.0}, std::pair{&backward_kernel_, -1.0}}) {
    kernel->reset(2 * static_cast<size_t>(length));
    float* b = kernel->data();
    for (int k = 0; k < n; ++k) {
      const float re = static_cast<float>(std::cos(angle[k]) / length);
      const float im = static_cast<float>(sign * std::sin(angle[k]) / length);
      b[2 * k] = re;
      b[2 * k + 1] = im;
      if (k > 0 && length - k >= n) {  // shorter than 2n - 1: k's own place first
        b[2 * (length - k)] = re;
        b[2 * (length - k) + 1] = im;
      }
    }
    fftwf_plan plan = fftwf_plan_dft_1d(length, as_complex(b), as_complex(b), FFTW_FORWARD, FFTW_ESTIMATE);
    if (!plan) {
      release();
      return false;
    }
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
  }
  // A transform shorter than 2n - 1, by e: each place p = L-n+1 .. n-1 of the
  // kernel serves both k - j = p and j - k = L - p, and holds c(p).  So the
  // terms with j - k = s in that range read c(L-s) instead of c(s), and each
  // row's convolution gets a(k+s) (c(s) - c(L-s)) added back, e(e+1)/2
  // products in all.
  const int excess = std::max(0, 2 * n - 1 - length);
  forward_correction_.assign(2 * static_cast<size_t>(excess), 0.0f);
  backward_correction_.assign(2 * static_cast<size_t>(excess), 0.0f);
  for (int t = 0; t < excess; ++t) {
    const int s = length - n + 1 + t;
    const double re = std::cos(angle[s]) - std::cos(angle[length - s]);
    const double im = std::sin(angle[s]) - std::sin(angle[length - s]);
    forward_correction_[2 * t] = backward_correction_[2 * t] = static_cast<float>(re);
    forward_correction_[2 * t + 1] = static_cast<float>(im);
    backward_correction_[2 * t + 1] = static_cast<float>(-im);
  }
  return true;
}

namespace {

// z(k) += a(k + s) d(s) for the aliased distances s (see prepare_chirp_z), with
// the products rounded as in multiply.
KOSA_PRODUCTS_AS_WRITTEN void correct_aliasing(int n, int length, const float* __restrict a, const float* __restrict d,
                                               int excess, float* __restrict z) {
  for (int t = 0; t < excess; ++t) {
    const int s = length - n + 1 + t;
    const float dr = d[2 * t], di = d[2 * t + 1];
    for (int k = 0; k < n - s; ++k) {
      const float ar = a[2 * (k + s)], ai = a[2 * (k + s) + 1];
      z[2 * k] += ar * dr - ai * di;
      z[2 * k + 1] += ar * di + ai * dr;
    }
  }
}

}  // namespace

void BatchedDft::chirp_z(const float* in, float* out, const std::vector<float>& weight, const FftwBuffer& kernel,
                         const std::vector<float>& correction) {
  const int n = n_, length = chirp_length_;
  const int excess = static_cast<int>(correction.size() / 2);
  // The padding of the work rows (beyond n) is zero from reset() and is never
  // written: the transforms go to other buffers.
  float* work = work_.data();
  float* transformed = transformed_.data();
  float* convolved = convolved_.data();
  for (int first = 0; first < rows_; first += chunk_rows) {
    const int count = std::min(chunk_rows, rows_ - first);
    for (int r = 0; r < chunk_rows; ++r) {
      float* w = work + 2 * static_cast<size_t>(r) * length;
      if (r < count) {
        multiply(n, in + 2 * static_cast<size_t>(first + r) * ld_, weight.data(), w);
      } else {
        std::fill(w, w + 2 * n, 0.0f);  // rows past the last are zero
      }
    }
    fftwf_execute(as_plan(work_forward_));
    for (int r = 0; r < count; ++r)
      multiply_in_place(length, transformed + 2 * static_cast<size_t>(r) * length, kernel.data());
    fftwf_execute(as_plan(work_backward_));
    for (int r = 0; r < count; ++r) {
      float* z = convolved + 2 * static_cast<size_t>(r) * length;
      if (excess > 0)
        correct_aliasing(n, length, work + 2 * static_cast<size_t>(r) * length, correction.data(), excess, z);
      multiply(n, z, weight.data(), out + 2 * static_cast<size_t>(first + r) * ld_);
    }
  }
}

void BatchedDft::forward() {
  if (chirp_length_ > 0) {
    chirp_z(signal_, spectrum_, forward_weight_, forward_kernel_, forward_correction_);
  } else {
    fftwf_execute(as_plan(forward_));
  }
}

void BatchedDft::backward() {
  if (chirp_length_ > 0) {
    chirp_z(spectrum_, signal_, backward_weight_, backward_kernel_, backward_correction_);
  } else {
    fftwf_execute(as_plan(backward_));
  }
}

}  // namespace kosa::solver
