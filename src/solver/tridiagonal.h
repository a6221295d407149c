// Single tridiagonal solves along one row, in place, for the solver's methods.
#pragma once

#include <vector>

namespace kosa::solver {

// Solves lower[i] x[i-1] + (diag[i] + shift) x[i] + upper[i] x[i+1] = x[i]
// (the right-hand side on entry) for i = 0..m-1 by Gaussian elimination with
// partial pivoting (row interchanges between neighbours), so any nonsingular
// matrix is solved stably.  u0, u1, u2 are scratch of m elements each (the
// three diagonals of the triangular factor).
void solve_tridiagonal_pivoting(int m, const float* lower, const float* diag, float shift, const float* upper, float* x,
                                float* u0, float* u1, float* u2);

// Solves the same system with zero row sums and shift 0, which is singular,
// along a line of elements x[0], x[stride], ...  First the mean weighted with
// the left null vector (l[i+1] lower[i+1] = l[i] upper[i]) is removed from
// the right-hand side, which makes it consistent; then, in flux form,
// phi[i] = upper[i] (x[i+1] - x[i]) obeys phi[i] = r[i] + (lower[i]/upper[i-1])
// phi[i-1], and x[0] = 0 fixes the constant.  All in double precision, so the
// equation the flux form leaves out (the last) holds to the rounding of the
// single-precision input.
void solve_zero_row_sum_tridiagonal(int m, const float* lower, const float* upper, float* x, int stride = 1);

// The same solve for many right-hand sides with one matrix: what depends on
// the coefficients alone (the weights of the mean with the places where the
// running sums are rescaled, their sum, the flux form's ratios) is computed
// once, by the same operations, so every solution has the bits of
// solve_zero_row_sum_tridiagonal's.
class ZeroRowSumTridiagonal {
 public:
  void prepare(int m, const float* lower, const float* upper);
  void solve(float* x, int stride = 1) const;  // allocates nothing

 private:
  int m_ = 0;
  double total_ = 0.0;
  std::vector<double> weight_, ratio_;
  std::vector<unsigned char> rescaled_;  // the running sums are rescaled after this row
  std::vector<float> upper_;
};

}  // namespace kosa::solver
