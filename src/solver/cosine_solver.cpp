// The fast method: cosine transform in x, one tridiagonal solve in z per mode.
#include "solver/cosine_solver.h"

#include <fftw3.h>

#include <cfloat>
#include <cmath>

#include "solver/operator_structure.h"
#include "solver/tridiagonal.h"

namespace kosa::solver {

namespace {

// Rows padded to whole cache lines, so every row starts aligned.
int padded(int m) { return (m + 15) / 16 * 16; }

fftwf_plan as_plan(void* p) { return static_cast<fftwf_plan>(p); }

}  // namespace

CosineSolver::~CosineSolver() { release(); }

void CosineSolver::release() {
  if (forward_) fftwf_destroy_plan(as_plan(forward_));
  if (backward_) fftwf_destroy_plan(as_plan(backward_));
  forward_ = backward_ = nullptr;
}

bool CosineSolver::prepare(int m, float a, int n, const float* an, const float* bn, const float* cn,
                           bool zero_row_sums) {
  release();
  // Every mode p >= 1 adds lambda(p) < 0 to a weakly dominant negative
  // diagonal: strictly dominant, so the elimination needs no pivoting.
  if (!is_negative_diagonally_dominant(n, an, bn, cn)) return false;

  const int ld = padded(m);
  std::vector<float> pivots(static_cast<size_t>(ld) * n, 0.0f);
  const double pi = 3.14159265358979323846;
  for (int p = 0; p < m; ++p) {
    const double s = std::sin(pi * p / (2.0 * m));
    const double lambda = -4.0 * static_cast<double>(a) * s * s;
    double pivot = bn[0] + lambda;
    for (int j = 0; j < n; ++j) {
      if (j > 0) pivot = (bn[j] + lambda) - static_cast<double>(an[j]) * cn[j - 1] / pivot;
      if (zero_row_sums && p == 0) break;  // solved apart, in flux form
      const double lower = j > 0 ? an[j] : 0.0, upper = j < n - 1 ? cn[j] : 0.0;
      const double scale = std::fabs(bn[j] + lambda) + std::fabs(lower) + std::fabs(upper);
      if (!(std::fabs(pivot) > 64.0 * DBL_EPSILON * scale)) return false;
      pivots[j * ld + p] = static_cast<float>(1.0 / pivot);
    }
  }

  m_ = m;
  n_ = n;
  ld_ = ld;
  singular_ = zero_row_sums;
  an_.assign(an, an + n);
  cn_.assign(cn, cn + n);
  inverse_pivot_.reset(static_cast<size_t>(ld) * n);
  std::copy(pivots.begin(), pivots.end(), inverse_pivot_.data());
  rows_.reset(static_cast<size_t>(ld) * n);
  modes_.reset(static_cast<size_t>(ld) * n);

  // Planned with FFTW_ESTIMATE: the plan, and so every result, is the same in
  // every run, independent of timings on the machine.
  const fftwf_r2r_kind dct2 = FFTW_REDFT10, dct3 = FFTW_REDFT01;
  forward_ = fftwf_plan_many_r2r(1, &m, n, rows_.data(), nullptr, 1, ld, modes_.data(), nullptr, 1, ld, &dct2,
                                 FFTW_ESTIMATE);
  backward_ = fftwf_plan_many_r2r(1, &m, n, modes_.data(), nullptr, 1, ld, rows_.data(), nullptr, 1, ld, &dct3,
                                  FFTW_ESTIMATE);
  if (!forward_ || !backward_) {
    release();
    return false;
  }
  return true;
}

void CosineSolver::solve(int idimy, float* y) {
  const int m = m_, n = n_, ld = ld_;
  float* rows = rows_.data();
  float* modes = modes_.data();
  const float* inverse_pivot = inverse_pivot_.data();

  // DCT-II followed by DCT-III multiplies by 2m: divide on the way in.
  const float scale = 1.0f / (2.0f * static_cast<float>(m));
  for (int j = 0; j < n; ++j) {
    const float* src = y + j * idimy;
    float* dst = rows + j * ld;
    for (int i = 0; i < m; ++i) dst[i] = scale * src[i];
  }
  fftwf_execute(as_plan(forward_));

  // Mode 0 of the singular system (the sum over x of every row) holds the whole
  // inconsistent part: a constant c subtracted from every y(i,j) is 2mc
  // subtracted from mode 0 of every row and nothing from the others.  It is
  // solved alone, made consistent and in flux form; the other modes by
  // elimination with the prepared pivots, all modes at once.
  int first_mode = 0;
  if (singular_) {
    solve_zero_row_sum_tridiagonal(n, an_.data(), cn_.data(), modes, ld);
    first_mode = 1;
  }
  for (int j = 1; j < n; ++j) {
    float* row = modes + j * ld;
    const float* below = modes + (j - 1) * ld;
    const float* pivot_below = inverse_pivot + (j - 1) * ld;
    const float coupling = an_[j];
    for (int p = first_mode; p < m; ++p) row[p] -= (coupling * pivot_below[p]) * below[p];
  }
  {
    float* top = modes + (n - 1) * ld;
    const float* pivot = inverse_pivot + (n - 1) * ld;
    for (int p = first_mode; p < m; ++p) top[p] *= pivot[p];
  }
  for (int j = n - 2; j >= 0; --j) {
    float* row = modes + j * ld;
    const float* above = modes + (j + 1) * ld;
    const float* pivot = inverse_pivot + j * ld;
    const float coupling = cn_[j];
    for (int p = first_mode; p < m; ++p) row[p] = (row[p] - coupling * above[p]) * pivot[p];
  }

  fftwf_execute(as_plan(backward_));
  for (int j = 0; j < n; ++j) {
    const float* src = rows + j * ld;
    float* dst = y + j * idimy;
    for (int i = 0; i < m; ++i) dst[i] = src[i];
  }
}

}  // namespace kosa::solver
