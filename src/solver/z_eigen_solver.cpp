// The general method: transform in z, tridiagonal solves in x, transform back.
#include "solver/z_eigen_solver.h"

#include <algorithm>
#include <cmath>

#include "solver/symmetric_tridiagonal_eigen.h"
#include "solver/tridiagonal.h"

namespace kosa::solver {

namespace {

constexpr int block_columns = 64;  // columns transformed together: n x 64 floats stay in cache

// y(rows r, columns i0..i0+w-1) = sum over s of matrix[r][s] y(s, same columns),
// for one block of columns, through a copy of the block.
// out += c in along one row of the block (distinct rows: restrict, so that it vectorises).
void add_scaled(int w, float c, const float* __restrict in, float* __restrict out) {
  for (int i = 0; i < w; ++i) out[i] += c * in[i];
}

void transform_block(int n, const float* matrix, int idimy, float* y, int w, float* block) {
  for (int s = 0; s < n; ++s) std::copy(y + s * idimy, y + s * idimy + w, block + s * block_columns);
  for (int r = 0; r < n; ++r) {
    float* out = y + r * idimy;
    const float* coefficients = matrix + r * n;
    for (int i = 0; i < w; ++i) out[i] = 0.0f;
    for (int s = 0; s < n; ++s) add_scaled(w, coefficients[s], block + s * block_columns, out);
  }
}

void transform(int n, const float* matrix, int m, int idimy, float* y, float* block) {
  for (int i0 = 0; i0 < m; i0 += block_columns)
    transform_block(n, matrix, idimy, y + i0, std::min(block_columns, m - i0), block);
}

}  // namespace

int ZEigenSolver::prepare(int n, const float* an, const float* bn, const float* cn, bool zero_row_sums) {
  // Symmetrising scaling; a zero coupling in both directions splits the matrix.
  std::vector<double> d(n), diag(n), off(n, 0.0);
  d[0] = 1.0;
  for (int j = 1; j < n; ++j) {
    const double product = static_cast<double>(an[j]) * cn[j - 1];
    if (product < 0.0) return 5;
    if (product == 0.0) {
      if (an[j] != 0.0f || cn[j - 1] != 0.0f) return 4;
      d[j] = 1.0;
      continue;
    }
    d[j] = d[j - 1] * std::sqrt(static_cast<double>(cn[j - 1]) / an[j]);
    off[j] = std::copysign(std::sqrt(product), static_cast<double>(an[j]));
  }
  double largest = 0.0;
  for (double v : d) largest = std::max(largest, v);
  for (double& v : d) {
    v /= largest;
    if (!std::isfinite(v) || v == 0.0) return 4;
  }
  for (int j = 0; j < n; ++j) {
    // With zero row sums the diagonal is taken as exactly -(an + cn), so that
    // D 1 is exactly the null vector of S.
    const double lower = j > 0 ? an[j] : 0.0, upper = j < n - 1 ? cn[j] : 0.0;
    diag[j] = zero_row_sums ? -(lower + upper) : static_cast<double>(bn[j]);
  }
  std::vector<double> q(static_cast<size_t>(n) * n);
  if (!symmetric_tridiagonal_eigen(n, diag.data(), off.data(), q.data())) return 4;

  null_mode_ = -1;
  if (zero_row_sums) {
    null_mode_ = 0;
    for (int k = 1; k < n; ++k)
      if (std::fabs(diag[k]) < std::fabs(diag[null_mode_])) null_mode_ = k;
    diag[null_mode_] = 0.0;
    double norm = 0.0;
    for (double v : d) norm += v * v;
    norm = std::sqrt(norm);
    for (int j = 0; j < n; ++j) q[j * n + null_mode_] = d[j] / norm;
  }

  n_ = n;
  forward_.assign(static_cast<size_t>(n) * n, 0.0f);
  inverse_.assign(static_cast<size_t>(n) * n, 0.0f);
  mu_.assign(n, 0.0f);
  block_.assign(static_cast<size_t>(n) * block_columns, 0.0f);
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < n; ++k) {
      forward_[k * n + j] = static_cast<float>(q[j * n + k] * d[j]);
      inverse_[j * n + k] = static_cast<float>(q[j * n + k] / d[j]);
    }
  }
  for (int k = 0; k < n; ++k) mu_[k] = static_cast<float>(diag[k]);
  return 0;
}

void ZEigenSolver::solve(int m, const float* am, const float* bm, const float* cm, bool x_zero_row_sums, int idimy,
                         float* y, float* scratch) {
  const int n = n_;
  transform(n, forward_.data(), m, idimy, y, block_.data());
  for (int k = 0; k < n; ++k) {
    float* row = y + k * idimy;
    if (k == null_mode_ && x_zero_row_sums) {
      // The one singular mode: remove the inconsistent part (the constant
      // c = sum(wgt y)/sum(wgt) of the whole system lives in this mode alone),
      // then solve in flux form.
      solve_zero_row_sum_tridiagonal(m, am, cm, row);
    } else {
      solve_tridiagonal_pivoting(m, am, bm, mu_[k], cm, row, scratch, scratch + m, scratch + 2 * m);
    }
  }
  transform(n, inverse_.data(), m, idimy, y, block_.data());
}

}  // namespace kosa::solver
