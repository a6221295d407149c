// What the solver needs to know about one direction of the separable operator:
// whether its rows sum to zero (a Neumann problem, singular), its left null
// vector, and whether it is the uniform-grid zero-gradient operator that a
// cosine transform diagonalises.
//
// A direction is `count` rows of a tridiagonal matrix: lower[k], diag[k],
// upper[k] for row k = 0..count-1 (lower[0] and upper[count-1] are not part
// of the matrix and are never read).
#pragma once

namespace kosa::solver {

// True when every row sums to zero up to the rounding of its coefficients and
// every neighbour coupling is nonzero in both directions (lower[k+1] and
// upper[k] of one sign), so the null space is exactly the constants and the
// left null vector follows from the recurrence below.
bool has_zero_row_sums(int count, const float* lower, const float* diag, const float* upper);

// Left null vector l of a matrix with zero row sums: l^T T = 0 gives, column
// by column, l[k+1] lower[k+1] = l[k] upper[k].  Scaled so that its largest
// element is 1.  These are the weights of the solvability condition.
void left_null_vector(int count, const float* lower, const float* upper, double* l);

// True when the rows are those of the uniform-grid second difference with
// zero-gradient ends, a (x[k-1] - 2 x[k] + x[k+1]) inside and a (x[1] - x[0]),
// a (x[count-2] - x[count-1]) at the ends, with a > 0; stores a.  The
// comparison is exact: the cosine transform diagonalises only this matrix.
bool is_uniform_neumann(int count, const float* lower, const float* diag, const float* upper, float& a);

// True when the matrix is weakly diagonally dominant with a negative diagonal,
// |lower| + |upper| <= -diag up to rounding: elimination without pivoting is
// then stable for it plus any non-positive shift.
bool is_negative_diagonally_dominant(int count, const float* lower, const float* diag, const float* upper);

}  // namespace kosa::solver
