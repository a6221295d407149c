// The solver entry: argument checks, the workspace length, the initialisation
// of the methods and the dispatch of each solve.
#include "solver/blktri.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "solver/cosine_solver.h"
#include "solver/operator_structure.h"
#include "solver/periodic_solver.h"
#include "solver/z_eigen_solver.h"

namespace kosa {

namespace {

// Compares bits, not numbers: 0.0 and -0.0 count as different, and a NaN matches an identical NaN.
// The length test comes first, so memcmp never reads past the kept copy. End elements such as
// an(1) and cn(n) are compared too, although the equations don't use them.
bool same_values(const std::vector<float>& kept, const float* given, int count) {
  return static_cast<int>(kept.size()) == count && std::memcmp(kept.data(), given, sizeof(float) * count) == 0;
}

}  // namespace

struct Blktri::Impl {
  Method method;
  bool initialised = false;
  // The z part of the initialisation; every solve must pass the same.
  std::vector<float> an, bn, cn;
  bool z_zero_row_sums = false;
  // The x part of the initialisation, for which the fast method is prepared.
  std::vector<float> am, bm, cm;
  bool x_zero_row_sums = false;
  bool cosine_ready = false;
  bool periodic = false;  // mp = 0: the Fourier method, the only one for a periodic x
  solver::CosineSolver cosine;
  solver::PeriodicSolver fourier;
  solver::ZEigenSolver general;

  int initialise(int n, const float* an_, const float* bn_, const float* cn_, bool periodic_x, int m, const float* am_,
                 const float* bm_, const float* cm_) {
    initialised = false;
    cosine_ready = false;
    periodic = periodic_x;
    an.assign(an_, an_ + n);
    bn.assign(bn_, bn_ + n);
    cn.assign(cn_, cn_ + n);
    am.assign(am_, am_ + m);
    bm.assign(bm_, bm_ + m);
    cm.assign(cm_, cm_ + m);
    z_zero_row_sums = solver::has_zero_row_sums(n, an_, bn_, cn_);
    if (periodic) {
      float a = 0.0f;
      if (!solver::is_uniform_periodic(m, am_, bm_, cm_, a)) return 6;
      // The z part's check of the general method, whose codes hold here too.
      if (const int code = general.prepare(n, an_, bn_, cn_, z_zero_row_sums); code != 0) return code;
      fourier.prepare(m, a, n, an_, bn_, cn_, z_zero_row_sums);
      initialised = true;
      return 0;
    }
    x_zero_row_sums = solver::has_zero_row_sums(m, am_, bm_, cm_);
    // The general method is always prepared: it serves solves whose x
    // coefficients differ from these.
    if (const int code = general.prepare(n, an_, bn_, cn_, z_zero_row_sums); code != 0) return code;
    float a = 0.0f;
    if (method == Method::automatic && solver::is_uniform_neumann(m, am_, bm_, cm_, a))
      cosine_ready = cosine.prepare(m, a, n, an_, bn_, cn_, z_zero_row_sums);
    initialised = true;
    return 0;
  }

  int solve(int n, const float* an_, const float* bn_, const float* cn_, bool periodic_x, int m, const float* am_,
            const float* bm_, const float* cm_, int idimy, float* y, float* scratch) {
    if (!initialised || !same_values(an, an_, n) || !same_values(bn, bn_, n) || !same_values(cn, cn_, n)) return 4;
    const bool x_as_initialised = same_values(am, am_, m) && same_values(bm, bm_, m) && same_values(cm, cm_, m);
    if (periodic || periodic_x) {
      if (!(periodic && periodic_x && x_as_initialised)) return 6;
      fourier.solve(idimy, y);
      return 0;
    }
    if (x_as_initialised && cosine_ready) {
      cosine.solve(idimy, y);
      return 0;
    }
    const bool x_singular = x_as_initialised ? x_zero_row_sums : solver::has_zero_row_sums(m, am_, bm_, cm_);
    general.solve(m, am_, bm_, cm_, x_singular, idimy, y, scratch);
    return 0;
  }
};

Blktri::Blktri(Method method) : impl_(std::make_unique<Impl>()) { impl_->method = method; }
// Defined here because unique_ptr can delete Impl only where its type is complete.
Blktri::~Blktri() = default;

double Blktri::memory_estimate(int n, int m) {
  const double padded_m = std::ceil(m / 16.0) * 16.0 + 16.0;
  return 4.0 * (6.0 * n * padded_m + 2.0 * n * n) + 4.0 * 1024 * 1024;
}

void Blktri::set_team(ThreadTeam* team) { impl_->cosine.use_team(team); }

double Blktri::workspace_length(int n, int m) {
  int k = 2;
  while ((static_cast<long long>(1) << k) < static_cast<long long>(n) + 1) ++k;
  // For n = 82, m = 99: 2^7 = 128 >= 83 gives k = 7, so reduction = 5 * 256 = 1280, and 1280 + 7 +
  // 5 + max(164, 594) = 1886.
  const double reduction = static_cast<double>(k - 2) * static_cast<double>(static_cast<long long>(1) << (k + 1));
  return reduction + k + 5 + std::max(2.0 * n, 6.0 * m);
}

void Blktri::operator()(int iflg, int /*np*/, int n, const float* an, const float* bn, const float* cn, int mp, int m,
                        const float* am, const float* bm, const float* cm, int idimy, float* y, int& ierror, float* w) {
  if (m < 5) {
    ierror = 1;
    return;
  }
  if (n < 3) {
    ierror = 2;
    return;
  }
  if (idimy < m) {
    ierror = 3;
    return;
  }
  w[0] = static_cast<float>(workspace_length(n, m));
  if (iflg == 0) {
    ierror = impl_->initialise(n, an, bn, cn, mp == 0, m, am, bm, cm);
  } else {
    ierror = impl_->solve(n, an, bn, cn, mp == 0, m, am, bm, cm, idimy, y, w + 1);
  }
}

}  // namespace kosa
