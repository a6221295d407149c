// The Fourier method of a periodic x direction (periodic_solver.h).
#include "solver/periodic_solver.h"

#include <fftw3.h>

#include <cmath>

namespace kosa::solver {

namespace {

// Solves a separable system in place when its x part is the uniform periodic second difference: a
// real FFT along x splits it into independent tridiagonal systems in z, one per mode. The
// coefficient a that is_uniform_periodic extracts is the one prepare expects. prepare must run
// before solve, since it stores the elimination factors and plans both transforms on the object's
// own buffers. solve then copies y in, transforms, sweeps up and down in z, replaces mode 0 if the
// system is singular, and transforms back.
fftwf_plan as_plan(void* p) { return static_cast<fftwf_plan>(p); }
fftwf_complex* as_complex(float* p) { return reinterpret_cast<fftwf_complex*>(p); }

}  // namespace

// a is written whenever m >= 2, even if the answer is false, so use it only after true.
bool is_uniform_periodic(int m, const float* am, const float* bm, const float* cm, float& a) {
  if (m < 2) return false;
  a = cm[0];
  // The negated comparison also rejects NaN.
  if (!(a > 0.0f) || !std::isfinite(a)) return false;
  for (int i = 0; i < m; ++i)
    if (am[i] != a || cm[i] != a || bm[i] != -2.0f * a) return false;
  return true;
}

PeriodicSolver::~PeriodicSolver() { release(); }

void PeriodicSolver::release() {
  if (forward_) fftwf_destroy_plan(as_plan(forward_));
  if (backward_) fftwf_destroy_plan(as_plan(backward_));
  forward_ = backward_ = nullptr;
}

void PeriodicSolver::prepare(int m, float a, int n, const float* an, const float* bn, const float* cn,
                             bool zero_row_sums) {
  // The old plans hold the addresses of buffers that are reallocated below, so they go first.
  release();
  m_ = m;
  n_ = n;
  // The input is real, so mode m-p is the conjugate of mode p and half the spectrum is enough: m =
  // 8 keeps 5 modes, m = 7 keeps 4.
  modes_ = m / 2 + 1;
  singular_ = zero_row_sums;
  an_.assign(an, an + n);
  cn_.assign(cn, cn + n);
  // Elimination without pivoting of T + lambda(p) I for every mode:
  // factor(j) = cn(j) / pivot(j), pivot(j) = bn(j) + lambda - an(j) factor(j-1).
  factor_.assign(static_cast<std::size_t>(n) * modes_, 0.0f);
  inverse_pivot_.assign(static_cast<std::size_t>(n) * modes_, 0.0f);
  const double pi = 3.14159265358979323846;
  for (int p = 0; p < modes_; ++p) {
    // For m = 4, p = 0, 1, 2 give s^2 = 0, 1/2, 1 and so lambda = 0, -2a, -4a.
    const double s = std::sin(pi * p / m);
    const float lambda = static_cast<float>(-4.0 * a * s * s);
    float previous = 0.0f;
    for (int j = 0; j < n; ++j) {
      const float lower = j > 0 ? an[j] : 0.0f;
      const float upper = j < n - 1 ? cn[j] : 0.0f;
      const float pivot = bn[j] + lambda - lower * previous;
      // A zero inverse blanks the singular mode's column instead of dividing by a pivot that
      // vanishes up to rounding.
      const float inverse = (p == 0 && singular_) || pivot == 0.0f ? 0.0f : 1.0f / pivot;
      inverse_pivot_[static_cast<std::size_t>(j) * modes_ + p] = inverse;
      previous = upper * inverse;
      factor_[static_cast<std::size_t>(j) * modes_ + p] = previous;
    }
  }
  if (singular_) singular_mode_.prepare(n, an, cn);
  mode0_.assign(n, 0.0f);
  // The buffers must have their final addresses before planning, because fftwf_execute reuses
  // those given here.
  rows_.reset(static_cast<std::size_t>(n) * m);
  spectrum_.reset(static_cast<std::size_t>(n) * modes_ * 2);
  const int length = m;
  forward_ = fftwf_plan_many_dft_r2c(1, &length, n, rows_.data(), nullptr, 1, m, as_complex(spectrum_.data()), nullptr,
                                     1, modes_, FFTW_ESTIMATE);
  backward_ = fftwf_plan_many_dft_c2r(1, &length, n, as_complex(spectrum_.data()), nullptr, 1, modes_, rows_.data(),
                                      nullptr, 1, m, FFTW_ESTIMATE);
}

void PeriodicSolver::solve(int idimy, float* y) {
  const int m = m_, n = n_, modes = modes_;
  float* rows = rows_.data();
  // Packs the rows to the stride m that the plans expect. y itself stays untouched until the final
  // copy, and the singular branch relies on that.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) rows[static_cast<std::size_t>(j) * m + i] = y[static_cast<std::size_t>(j) * idimy + i];
  fftwf_execute(as_plan(forward_));
  float* c = spectrum_.data();  // (re, im) pairs, [j][p]
  const auto at = [modes](int j, int p) { return static_cast<std::size_t>(j) * modes + p; };
  // Forward elimination and back substitution along z, the mode index inner.
  for (int j = 0; j < n; ++j) {
    const float lower = j > 0 ? an_[j] : 0.0f;
    for (int p = 0; p < modes; ++p) {
      float* v = c + 2 * at(j, p);
      const float* below = j > 0 ? c + 2 * at(j - 1, p) : nullptr;
      const float inverse = inverse_pivot_[at(j, p)];
      // The row below is already divided by its pivot, so this yields (v - lower * below) / pivot.
      const float re = below ? v[0] - lower * below[0] : v[0];
      const float im = below ? v[1] - lower * below[1] : v[1];
      v[0] = re * inverse;
      v[1] = im * inverse;
    }
  }
  // Row n-1 is already final after the forward pass, so substitution starts at n-2.
  for (int j = n - 2; j >= 0; --j) {
    for (int p = 0; p < modes; ++p) {
      float* v = c + 2 * at(j, p);
      const float* above = c + 2 * at(j + 1, p);
      const float f = factor_[at(j, p)];
      v[0] = v[0] - f * above[0];
      v[1] = v[1] - f * above[1];
    }
  }
  if (singular_) {
    // Mode 0 (the mean of each row, real): the singular system, made
    // consistent first.  Its column was overwritten above with zeros (the
    // inverse pivots of the singular mode are 0), so it is transformed anew.
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int i = 0; i < m; ++i) sum += y[static_cast<std::size_t>(j) * idimy + i];
      // The plain sum, not the mean, matches the unnormalised forward transform, so the scaling by
      // 1/m below fits this mode too.
      mode0_[j] = static_cast<float>(sum);
    }
    singular_mode_.solve(mode0_.data());
    for (int j = 0; j < n; ++j) {
      c[2 * at(j, 0)] = mode0_[j];
      c[2 * at(j, 0) + 1] = 0.0f;
    }
  }
  fftwf_execute(as_plan(backward_));
  // Forward then backward multiplies by m: a row of ones with m = 4 has mode 0 equal to 4, comes
  // back as fours, and is scaled to ones.
  const float scale = 1.0f / static_cast<float>(m);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i)
      y[static_cast<std::size_t>(j) * idimy + i] = rows[static_cast<std::size_t>(j) * m + i] * scale;
}

}  // namespace kosa::solver
