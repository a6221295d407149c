// Eigenvalues and eigenvectors of a real symmetric tridiagonal matrix, in
// double precision, for the initialisation of the solver's general method.
#pragma once

namespace kosa::solver {

// On entry diag[0..n-1] is the diagonal and off[k] (k = 1..n-1) couples rows
// k-1 and k (off[0] is not used).  On return diag holds the eigenvalues and
// vectors[j*n + q] the element j of the unit eigenvector q; off is destroyed.
// Returns false when the iteration does not converge (it always does for
// finite input; the limit only guards against NaN).
//
// Implicit QL iteration with Wilkinson-type shifts and deflation on
// negligible off-diagonal elements, the classical algorithm for this problem
// (Bowdler, Martin, Reinsch and Wilkinson, Numer. Math. 11, 1968); Givens
// rotations accumulate the eigenvectors.
bool symmetric_tridiagonal_eigen(int n, double* diag, double* off, double* vectors);

}  // namespace kosa::solver
