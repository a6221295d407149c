// The solver's method for a periodic x direction: the x part is the
// uniform-grid second difference with the ends coupled to each other
// (am(1) and cm(m) the couplings across the period), which the discrete
// Fourier transform diagonalises, with eigenvalues
// lambda(p) = -4 a sin^2(pi p / m), p = 0..m/2.  Each Fourier mode then needs
// one tridiagonal solve in z with the matrix T + lambda(p) I, the same real
// matrix for the mode's real and imaginary parts.
//
// Mode 0 of a z part whose rows sum to zero is the singular system of the
// whole operator (periodic in x, zero gradient in z): it is solved as
// blktri.h says of singular systems, its right-hand side made consistent by
// removing its weighted mean.  The other modes' matrices are diagonally
// dominant (lambda < 0), so elimination without pivoting is stable; the
// elimination factors of every mode are computed at the preparation.
//
// The transforms are FFTW's real-to-complex and complex-to-real ones of
// length m over all n rows at once, planned with FFTW_ESTIMATE: a plan that
// does not depend on timing gives the same bits in every run.
#pragma once

#include <vector>

#include "solver/fftw_buffer.h"
#include "solver/tridiagonal.h"

namespace kosa::solver {

class PeriodicSolver {
 public:
  PeriodicSolver() = default;
  ~PeriodicSolver();
  PeriodicSolver(const PeriodicSolver&) = delete;
  PeriodicSolver& operator=(const PeriodicSolver&) = delete;

  // Prepares m columns with x coefficient a and the z coefficients (from
  // element 1).  zero_row_sums: the z rows sum to zero, so mode 0 is singular.
  void prepare(int m, float a, int n, const float* an, const float* bn, const float* cn, bool zero_row_sums);

  // Solves in place (y from element (1,1), leading dimension idimy).  Allocates nothing.
  void solve(int idimy, float* y);

 private:
  void release();

  int m_ = 0, n_ = 0, modes_ = 0;
  bool singular_ = false;
  std::vector<float> an_, cn_;
  std::vector<float> factor_, inverse_pivot_;  // [j][p]: the elimination of mode p
  std::vector<float> mode0_;                   // mode 0's column, for the singular solve
  ZeroRowSumTridiagonal singular_mode_;
  FftwBuffer rows_;      // [j][i], n rows of m reals
  FftwBuffer spectrum_;  // [j][p], n rows of modes_ complex values
  void* forward_ = nullptr;
  void* backward_ = nullptr;
};

// Whether the x coefficients (from element 1) are those of a uniform
// periodic grid: am = cm = a > 0 everywhere (the end rows coupled across the
// period), bm = -2a.
bool is_uniform_periodic(int m, const float* am, const float* bm, const float* cm, float& a);

}  // namespace kosa::solver
