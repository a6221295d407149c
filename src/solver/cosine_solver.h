// The solver's fast method for the model's operator: the x part is the
// uniform-grid second difference with zero-gradient ends, which the cosine
// transform (DCT-II, inverse DCT-III) diagonalises, with eigenvalues
// lambda(p) = -4 a sin^2(pi p / 2m), p = 0..m-1.  Each cosine mode p then
// needs one tridiagonal solve in z with the matrix T + lambda(p) I.
//
// The transforms are FFTW's, planned once for all n rows.  The elimination
// factors of every mode are computed at the initialisation, and the sweeps run
// along z with the mode index as the inner, contiguous loop.
#pragma once

#include <vector>

#include "solver/fftw_buffer.h"

namespace kosa::solver {

class CosineSolver {
 public:
  CosineSolver() = default;
  ~CosineSolver();
  CosineSolver(const CosineSolver&) = delete;
  CosineSolver& operator=(const CosineSolver&) = delete;

  // Prepares m modes with x coefficient a and the z coefficients (from
  // element 1).  zero_row_sums: the z rows sum to zero, so mode 0 is singular
  // and each right-hand side is made consistent first.  Returns false, having
  // prepared nothing, when elimination without pivoting could be unstable for
  // these z coefficients.
  bool prepare(int m, float a, int n, const float* an, const float* bn, const float* cn, bool zero_row_sums);

  // Solves in place (y from element (1,1), leading dimension idimy).  Allocates nothing.
  void solve(int idimy, float* y);

 private:
  void release();

  int m_ = 0, n_ = 0, ld_ = 0;
  bool singular_ = false;          // z rows sum to zero: mode 0 is singular
  std::vector<float> an_, cn_;     // z couplings
  FftwBuffer rows_, modes_;        // n rows of ld_: the field and its cosine modes
  FftwBuffer inverse_pivot_;       // [j][p]: 1 / pivot of row j of mode p
  void* forward_ = nullptr;        // fftwf_plan, DCT-II of every row
  void* backward_ = nullptr;       // fftwf_plan, DCT-III of every row
};

}  // namespace kosa::solver
