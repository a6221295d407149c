// The solver's general method: the z part of the operator is diagonalised once,
// and each solve is a transform in z, one tridiagonal solve in x per z mode,
// and the inverse transform.  It takes the x coefficients of each solve as
// they come, so it solves every system of the contract whose z part can be
// symmetrised (an(j) cn(j-1) > 0, or both zero).
//
// The z matrix T is similar to a symmetric one, S = D T D^-1 with
// d(j) = d(j-1) sqrt(cn(j-1)/an(j)); S = Q diag(mu) Q^T by the QL iteration,
// so T = (D^-1 Q) diag(mu) (Q^T D).  The transforms are dense n x n products,
// computed for blocks of columns so that the inner loop runs along x.
#pragma once

#include <vector>

namespace kosa::solver {

class ZEigenSolver {
 public:
  // Prepares the z part (vectors of n elements from element 1).  zero_row_sums:
  // the z rows sum to zero, and the mode of eigenvalue 0 is then set exactly
  // (eigenvector D 1 in the symmetric form).  Returns 0, or the error code 4
  // or 5 of the contract.  Allocates everything the solves need.
  int prepare(int n, const float* an, const float* bn, const float* cn, bool zero_row_sums);

  // Solves in place; x coefficients from element 1 (lower am, diagonal bm,
  // upper cm).  x_zero_row_sums: the x rows sum to zero, so together with a
  // z part with zero row sums the system is singular, and its right-hand side
  // is made consistent first.  scratch: 3m elements.  Allocates nothing.
  void solve(int m, const float* am, const float* bm, const float* cm, bool x_zero_row_sums, int idimy, float* y,
             float* scratch);

 private:
  int n_ = 0;
  int null_mode_ = -1;          // mode of eigenvalue 0 when the z rows sum to zero
  std::vector<float> forward_;  // [q][j]: Q(j,q) d(j)
  std::vector<float> inverse_;  // [j][q]: Q(j,q) / d(j)
  std::vector<float> mu_;       // eigenvalues of the z part
  std::vector<float> block_;    // n rows of a block of columns
};

}  // namespace kosa::solver
