// The fast method: cosine transform in x, one tridiagonal solve in z per mode.
#include "solver/cosine_solver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "solver/cosine_rows.h"
#include "solver/operator_structure.h"
#include "solver/tridiagonal.h"

namespace kosa::solver {

namespace {

// Rows padded to whole cache lines, so every row starts aligned.
int padded(int m) { return (m + sweep_block - 1) / sweep_block * sweep_block; }

}  // namespace

bool CosineSolver::prepare(int m, float a, int n, const float* an, const float* bn, const float* cn,
                           bool zero_row_sums) {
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
  pairs_ = (n + 1) / 2;
  ldc_ = (m + 3) / 4 * 4;  // complex rows of whole 32-byte units
  singular_ = zero_row_sums;
  an_.assign(an, an + n);
  if (zero_row_sums) mode0_.prepare(n, an, cn);
  cn_.assign(cn, cn + n);
  cos_.resize(m);
  sin_.resize(m);
  half_cos_.resize(m);
  half_sin_.resize(m);
  for (int p = 0; p < m; ++p) {
    cos_[p] = static_cast<float>(std::cos(pi * p / (2.0 * m)));
    sin_[p] = static_cast<float>(std::sin(pi * p / (2.0 * m)));
    half_cos_[p] = 0.5f * cos_[p];
    half_sin_[p] = 0.5f * sin_[p];
  }
  zero_row_.assign(ld, 0.0f);
  mode0_column_.assign(n, 0.0f);
  spare_.reset(static_cast<size_t>(ld));
  inverse_pivot_.reset(static_cast<size_t>(ld) * n);
  std::copy(pivots.begin(), pivots.end(), inverse_pivot_.data());
  modes_.reset(static_cast<size_t>(ld) * n);
  signal_.reset(2 * static_cast<size_t>(ldc_) * pairs_);
  spectrum_.reset(2 * static_cast<size_t>(ldc_) * pairs_);

  if (!dft_.prepare(m, pairs_, ldc_, signal_.data(), spectrum_.data())) return false;
  use_team(wanted_team_);  // the members' transforms of the new rows (or one thread)
  return true;
}

// y (scaled by 1/m, the inverse DFT's missing factor) to the DCT-II modes, two
// rows per complex DFT: the row pairs first_pair..last_pair with `dft`, whose
// rows they are.
void CosineSolver::to_modes(int idimy, const float* y, int first_pair, int last_pair, BatchedDft& dft) {
  const int m = m_, n = n_, ld = ld_, ldc = ldc_;
  const float scale = 1.0f / static_cast<float>(m);
  float* signal = signal_.data();
  for (int q = first_pair; q <= last_pair; ++q) {
    const int j = 2 * q;
    // odd n: the last pair's second row is zero
    const float* xb = j + 1 < n ? y + static_cast<size_t>(j + 1) * idimy : zero_row_.data();
    pack_pair(m, scale, y + static_cast<size_t>(j) * idimy, xb, signal + 2 * static_cast<size_t>(q) * ldc);
  }
  dft.forward();
  const float* spectrum = spectrum_.data();
  float* modes = modes_.data();
  for (int q = first_pair; q <= last_pair; ++q) {
    const int j = 2 * q;
    float* b = j + 1 < n ? modes + static_cast<size_t>(j + 1) * ld : spare_.data();
    split_spectra(m, spectrum + 2 * static_cast<size_t>(q) * ldc, half_cos_.data(), half_sin_.data(),
                  modes + static_cast<size_t>(j) * ld, b);
  }
}

void CosineSolver::to_modes(int idimy, const float* y) { to_modes(idimy, y, 0, pairs_ - 1, dft_); }

// The modes back to y, for the row pairs first_pair..last_pair of `dft`.
void CosineSolver::from_modes(int idimy, float* y, int first_pair, int last_pair, BatchedDft& dft) {
  const int m = m_, n = n_, ld = ld_, ldc = ldc_;
  const float* modes = modes_.data();
  float* spectrum = spectrum_.data();
  for (int q = first_pair; q <= last_pair; ++q) {
    const int j = 2 * q;
    const float* b = j + 1 < n ? modes + static_cast<size_t>(j + 1) * ld : zero_row_.data();
    join_spectra(m, modes + static_cast<size_t>(j) * ld, b, cos_.data(), sin_.data(),
                 spectrum + 2 * static_cast<size_t>(q) * ldc);
  }
  dft.backward();
  const float* signal = signal_.data();
  for (int q = first_pair; q <= last_pair; ++q) {
    const int j = 2 * q;
    // odd n: the zero row is dropped
    float* xb = j + 1 < n ? y + static_cast<size_t>(j + 1) * idimy : spare_.data();
    unpack_pair(m, signal + 2 * static_cast<size_t>(q) * ldc, y + static_cast<size_t>(j) * idimy, xb);
  }
}

void CosineSolver::from_modes(int idimy, float* y) { from_modes(idimy, y, 0, pairs_ - 1, dft_); }

bool CosineSolver::use_team(ThreadTeam* team) {
  wanted_team_ = team;
  team_ = nullptr;
  member_dft_.clear();
  if (team == nullptr || team->size() == 1 || pairs_ == 0) return true;
  // A member's DFTs are those of its own rows: the same transform of every
  // row as the DFT of all rows gives.
  for (int member = 0; member < team->size(); ++member) {
    const Block pairs = block_of(0, pairs_ - 1, member, team->size());
    auto dft = std::make_unique<BatchedDft>();
    if (pairs.lo <= pairs.hi) {
      const size_t offset = 2 * static_cast<size_t>(pairs.lo) * ldc_;
      if (!dft->prepare(m_, pairs.hi - pairs.lo + 1, ldc_, signal_.data() + offset, spectrum_.data() + offset)) {
        member_dft_.clear();
        return false;
      }
    }
    member_dft_.push_back(std::move(dft));
  }
  team_ = team;
  return true;
}

void CosineSolver::solve(int idimy, float* y) {
  if (team_ != nullptr) {
    solve_on_team(idimy, y);
    return;
  }
  to_modes(idimy, y);
  sweep_modes();
  from_modes(idimy, y);
}

// Each member: its row pairs to modes; once all rows are there, its block of
// modes swept along z (member 0 with mode 0, whose singular solve takes the
// whole column in one fixed order); once every mode is swept, its row pairs
// back.
void CosineSolver::solve_on_team(int idimy, float* y) {
  ThreadTeam& team = *team_;
  const int blocks = ld_ / sweep_block;
  team.run([&](int member) {
    const Block pairs = block_of(0, pairs_ - 1, member, team.size());
    if (pairs.lo <= pairs.hi) to_modes(idimy, y, pairs.lo, pairs.hi, *member_dft_[static_cast<size_t>(member)]);
    team.barrier();
    const Block modes = block_of(0, blocks - 1, member, team.size());
    if (modes.lo <= modes.hi) sweep_modes(modes.lo * sweep_block, (modes.hi + 1) * sweep_block, modes.lo == 0);
    team.barrier();
    if (pairs.lo <= pairs.hi) from_modes(idimy, y, pairs.lo, pairs.hi, *member_dft_[static_cast<size_t>(member)]);
  });
}

void CosineSolver::sweep_modes() { sweep_modes(0, ld_, true); }

// The modes first..end-1; with_mode0: the block that holds mode 0.
void CosineSolver::sweep_modes(int first, int end, bool with_mode0) {
  const int n = n_, ld = ld_;
  float* modes = modes_.data();
  const float* inverse_pivot = inverse_pivot_.data();
  // Mode 0 of the singular system (the sum over x of every row) holds the whole
  // inconsistent part: a constant c subtracted from every y(i,j) changes mode
  // 0 of every row by the same amount and no other mode.  It is solved alone,
  // made consistent and in flux form; the other modes by elimination with the
  // prepared pivots, all modes at once.
  // The sweeps run over whole padded rows (the padding stays zero: its pivots
  // are zero); mode 0 of the singular system, whose pivots are zero too, is
  // kept aside meanwhile.
  const bool mode0_apart = singular_ && with_mode0;
  float* mode0 = mode0_column_.data();
  if (mode0_apart) {
    mode0_.solve(modes, ld);
    for (int j = 0; j < n; ++j) mode0[j] = modes[static_cast<size_t>(j) * ld];
  }
  solver::sweep_mode_columns(n, ld, first, end, an_.data(), cn_.data(), inverse_pivot, modes);
  if (mode0_apart)
    for (int j = 0; j < n; ++j) modes[static_cast<size_t>(j) * ld] = mode0[j];
}

}  // namespace kosa::solver
