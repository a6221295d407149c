// The solver's fast method for the model's operator: the x part is the
// uniform-grid second difference with zero-gradient ends, which the cosine
// transform (DCT-II, inverse DCT-III) diagonalises, with eigenvalues
// lambda(p) = -4 a sin^2(pi p / 2m), p = 0..m-1.  Each cosine mode p then
// needs one tridiagonal solve in z with the matrix T + lambda(p) I.
//
// The transforms are complex DFTs of length m (batched_dft.h), two rows at a time
// (one as the real, one as the imaginary part), with Makhoul's reordering
// (J. Makhoul, IEEE Trans. ASSP 28, 1980): v(k) = x(2k), v(m-1-k) = x(2k+1)
// gives DCT-II(x)(p) = Re(exp(-i pi p/2m) DFT(v)(p)), and the inverse undoes
// it.  FFTW's real-to-real transforms do the same, but several times slower:
// its complex codelets are the vectorised ones.
// The elimination factors of every mode are computed at the initialisation,
// and the sweeps run along z with the mode index as the inner, contiguous loop.
#pragma once

#include <memory>
#include <vector>

#include "solver/batched_dft.h"
#include "solver/fftw_buffer.h"
#include "solver/tridiagonal.h"
#include "state/thread_team.h"

namespace kosa::solver {

class CosineSolver {
 public:
  CosineSolver() = default;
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

  // Solves on this team from now on (nullptr or one member: on the calling
  // thread): each member transforms a block of row pairs with transforms of
  // its own and sweeps a block of modes; every mode and every row is
  // computed by the same operations as on one thread.  Call it outside the
  // time loop, before or after prepare: it plans the members' transforms.
  // Returns false when FFTW cannot plan them (the solver then stays on one thread).
  bool use_team(ThreadTeam* team);

 private:
  void to_modes(int idimy, const float* y);
  void from_modes(int idimy, float* y);
  void sweep_modes();
  // The pieces of one member of the team.
  void to_modes(int idimy, const float* y, int first_pair, int last_pair, BatchedDft& dft);
  void from_modes(int idimy, float* y, int first_pair, int last_pair, BatchedDft& dft);
  void sweep_modes(int first, int end, bool with_mode0);
  void solve_on_team(int idimy, float* y);

  int m_ = 0, n_ = 0, ld_ = 0;
  int pairs_ = 0, ldc_ = 0;       // row pairs, and the complex row length
  bool singular_ = false;         // z rows sum to zero: mode 0 is singular
  std::vector<float> an_, cn_;    // z couplings
  std::vector<float> cos_, sin_;  // cos and sin of pi p / 2m
  std::vector<float> half_cos_, half_sin_;
  std::vector<float> zero_row_;                          // its zeros, into the transform
  std::vector<float> mode0_column_;                      // mode 0 of every row, kept aside during the sweeps
  FftwBuffer modes_;                                     // [j][p], n rows of ld_
  FftwBuffer spare_;                                     // a row for the missing second row of the last pair (odd n)
  FftwBuffer signal_, spectrum_;                         // [pair][k], complex, pairs_ rows of ldc_
  FftwBuffer inverse_pivot_;                             // [j][p]: 1 / pivot of row j of mode p
  BatchedDft dft_;                                       // DFT of every pair of rows, signal <-> spectrum
  ZeroRowSumTridiagonal mode0_;                          // mode 0 of the singular system
  ThreadTeam* wanted_team_ = nullptr;                    // as use_team was given it
  ThreadTeam* team_ = nullptr;                           // the team solves run on: the run's, when it has workers
  std::vector<std::unique_ptr<BatchedDft>> member_dft_;  // the DFTs of each member's row pairs
};

}  // namespace kosa::solver
