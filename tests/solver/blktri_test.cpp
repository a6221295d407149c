// The solver's contract: argument checks, workspace length, two-phase
// protocol, accuracy against a dense reference, singular systems.
#include "solver/blktri.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "separable_system.h"

namespace kosa::test {
namespace {

using Method = Blktri::Method;

// Ties a solver to one system and a workspace. Solver and system are held by reference and must
// outlive the Call, while the workspace is its own; passing another Call's w as third initialiser
// copies it.
struct Call {
  Blktri& solver;
  const SeparableSystem& sys;
  // Large enough for the systems here: the longest workspace length checked below is 4298, for m =
  // 501 and n = 120.
  std::vector<float> w = std::vector<float>(8000, 0.0f);

  // Here m and n are arguments of their own, next to the coefficient arrays of sys. ierror starts
  // at -1, so a call that left it unset would not look like success.
  int run(int iflg, int idimy, std::vector<float>& y, int m, int n) {
    int ierror = -1;
    solver(iflg, 1, n, sys.an.data(), sys.bn.data(), sys.cn.data(), 1, m, sys.am.data(), sys.bm.data(), sys.cm.data(),
           idimy, y.data(), ierror, w.data());
    return ierror;
  }
  // The right-hand side handed over in this phase is a zero array of idimy x n elements, discarded
  // afterwards.
  int initialise(int idimy) {
    std::vector<float> unused(static_cast<size_t>(idimy) * sys.n, 0.0f);
    return run(0, idimy, unused, sys.m, sys.n);
  }
  int solve(int idimy, std::vector<float>& y) { return run(1, idimy, y, sys.m, sys.n); }
};

// Initialises and solves once; the solution replaces y.
void initialise_and_solve(Blktri& solver, const SeparableSystem& sys, int idimy, std::vector<float>& y) {
  // A failed ASSERT leaves just this helper, not the calling test, which would then go on with y
  // as it stands.
  Call call{solver, sys};
  ASSERT_EQ(call.initialise(idimy), 0);
  ASSERT_EQ(call.solve(idimy, y), 0);
}

// ---- argument checks and workspace ------------------------------------------

struct CheckCase {
  // The last member is the expected ierror, 0 for an accepted size.
  int m, n, idimy, code;
};

TEST(BlktriArguments, RejectsSmallSystemsBeforeAnythingElseAndAcceptsTheirNeighbours) {
  const CheckCase cases[] = {
      {4, 3, 503, 1}, {5, 3, 503, 0},  // m < 5 (nx = 6), m = 5 (nx = 7)
      {5, 2, 503, 2}, {9, 3, 503, 0},  // n < 3 (nz = 4), n = 3 (nz = 5)
      {9, 4, 8, 3},   {9, 4, 9, 0},    // idimy < m, idimy = m
      {4, 2, 2, 1},                    // m is checked first
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE("m=" + std::to_string(c.m) + " n=" + std::to_string(c.n) + " idimy=" + std::to_string(c.idimy));
    const SeparableSystem sys = general_system(c.m, c.n, 7, true);
    Blktri solver;
    Call call{solver, sys};
    // Both phases run on the same solver. For a rejected size the second call must again give the
    // size code, not the 4 of a missing initialisation, which shows that sizes are checked first.
    for (int iflg : {0, 1}) {
      // A marker no workspace length can equal, set again before each phase, so a store by either
      // one is visible.
      call.w[0] = -7.0f;
      // When idimy is 8 and m is 9 the array is still made with 9 rows, enough for the system
      // itself.
      std::vector<float> y = random_rhs(sys, std::max(c.idimy, c.m), 3);
      const std::vector<float> before = y;
      const int code = call.run(iflg, c.idimy, y, c.m, c.n);
      EXPECT_EQ(code, c.code) << "iflg " << iflg;
      if (c.code != 0) {
        EXPECT_EQ(call.w[0], -7.0f) << "w(1) must stay as it was";
        EXPECT_EQ(std::memcmp(y.data(), before.data(), sizeof(float) * y.size()), 0);
      } else {
        EXPECT_EQ(call.w[0], static_cast<float>(Blktri::workspace_length(c.n, c.m)));
      }
    }
  }
}

TEST(BlktriArguments, StoresTheWorkspaceLengthOnInitialisationAndOnEverySolve) {
  struct {
    int m, n;
    float length;
  } const cases[] = {{99, 82, 1886.0f}, {501, 120, 4298.0f}, {5, 3, 37.0f}, {5, 4, 54.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE("m=" + std::to_string(c.m) + " n=" + std::to_string(c.n));
    const SeparableSystem sys = general_system(c.m, c.n, 11, true);
    Blktri solver;
    Call call{solver, sys};
    ASSERT_EQ(call.initialise(503), 0);
    EXPECT_EQ(call.w[0], c.length);
    // Cleared so that the next check sees the length stored by the solve, not the one left by the
    // initialisation.
    call.w[0] = 0.0f;
    std::vector<float> y = random_rhs(sys, 503, 5);
    ASSERT_EQ(call.solve(503, y), 0);
    EXPECT_EQ(call.w[0], c.length);
  }
}

// ---- two-phase protocol -----------------------------------------------------

TEST(BlktriProtocol, SolveWithoutInitialisationOrWithOtherZCoefficientsGivesCode4AndKeepsY) {
  const SeparableSystem sys = model_system(12, 9);
  Blktri solver;
  Call call{solver, sys};
  std::vector<float> y = random_rhs(sys, 503, 1);
  const std::vector<float> before = y;
  // The sizes are valid, so the code 4 comes from the missing initialisation.
  EXPECT_EQ(call.solve(503, y), 4);
  EXPECT_EQ(y, before);

  ASSERT_EQ(call.initialise(503), 0);
  SeparableSystem other = sys;
  // One z coefficient differs and everything else, including the copied workspace, is as after the
  // successful initialisation, so the change alone causes the refusal.
  other.bn[2] *= 1.5f;
  Call other_call{solver, other, call.w};
  EXPECT_EQ(other_call.solve(503, y), 4);
  EXPECT_EQ(y, before);
  // The refused call must not have disturbed what the initialisation stored; this solve uses the
  // original coefficients again.
  EXPECT_EQ(call.solve(503, y), 0) << "the initialisation is still intact";
}

TEST(BlktriProtocol, ZCouplingsThatCannotBeSymmetrisedAreRefused) {
  SeparableSystem opposite = general_system(7, 5, 2, false);
  // Indices in the code start at 0, so an[3] is an(4), the partner of cn[2], which is cn(3).
  // Symmetrising needs the product of such a pair to be positive: a flipped sign gives code 5, a
  // zero on one side alone code 4.
  opposite.an[3] = -opposite.an[3];  // an(4) cn(3) < 0
  SeparableSystem one_sided = general_system(7, 5, 2, false);
  one_sided.an[3] = 0.0f;  // an(4) cn(3) = 0, cn(3) != 0
  for (auto [sys, code] : {std::pair{&opposite, 5}, std::pair{&one_sided, 4}}) {
    Blktri solver;
    Call call{solver, *sys};
    EXPECT_EQ(call.initialise(503), code);
    std::vector<float> y = random_rhs(*sys, 503, 1);
    // The solve reports 4 in both cases, also when the initialisation itself had failed with 5.
    EXPECT_EQ(call.solve(503, y), 4) << "no solve after a failed initialisation";
  }
}

TEST(BlktriProtocol, RepeatedSolvesAfterOneInitialisationGiveIdenticalResults) {
  for (Method method : {Method::automatic, Method::general}) {
    const SeparableSystem sys = model_system(40, 25);
    Blktri solver(method);
    Call call{solver, sys};
    ASSERT_EQ(call.initialise(503), 0);
    const std::vector<float> rhs = random_rhs(sys, 503, 9);
    std::vector<float> first = rhs;
    ASSERT_EQ(call.solve(503, first), 0);
    // Solves with other right-hand sides come in between, so anything they left in the workspace
    // or the solver that affects a later solve would change the repeated result.
    for (int k = 0; k < 3; ++k) {
      std::vector<float> other = random_rhs(sys, 503, 100 + k);
      ASSERT_EQ(call.solve(503, other), 0);
    }
    std::vector<float> again = rhs;
    ASSERT_EQ(call.solve(503, again), 0);
    // Compares bits, which is stricter than comparing values: 0 and -0 would count as different.
    EXPECT_EQ(std::memcmp(first.data(), again.data(), sizeof(float) * first.size()), 0);
  }
}

TEST(BlktriProtocol, SolveTouchesOnlyTheElementsOfTheSystem) {
  const SeparableSystem sys = model_system(21, 12);
  // Leaves five padding rows below the m rows of each column.
  const int idimy = sys.m + 5;
  for (Method method : {Method::automatic, Method::general}) {
    // The padding is NaN, which works both ways: reading it into the arithmetic would make the
    // solution NaN, and overwriting it with a result would make it finite.
    std::vector<float> y = random_rhs(sys, idimy, 4, std::nanf(""));
    make_consistent(sys, idimy, y);
    Blktri solver(method);
    initialise_and_solve(solver, sys, idimy, y);
    for (int j = 0; j < sys.n; ++j)
      for (int i = 0; i < idimy; ++i) {
        if (i < sys.m)
          EXPECT_TRUE(std::isfinite(y[j * idimy + i]));
        else
          EXPECT_TRUE(std::isnan(y[j * idimy + i])) << "padding (" << i << "," << j << ") was written";
      }
  }
}

// ---- accuracy ---------------------------------------------------------------

// The residual measures the solver's rounding directly (backward error); the
// difference from the exact solution is that times the condition number of the
// system, several hundred for the model's anisotropic grids (dz << dx), so
// solutions agree to a few hundred single-precision roundings.
constexpr double solution_tolerance = 2e-4;
// About 17 times the single-precision epsilon of 1.2e-7, and a hundredth of the tolerance for
// solutions.
constexpr double residual_tolerance = 2e-6;

// The first two kinds are singular and need a consistent right-hand side for an exact solution;
// the third has a unique solution for any right-hand side.
enum class Kind { model, general_singular, general_regular };

SeparableSystem make_system(Kind kind, int m, int n) {
  switch (kind) {
    case Kind::model:
      // The model's sizes count the boundary points, so two are added in each direction to get m
      // by n unknowns: 99 by 82 comes from a grid of 101 by 84.
      return model_system(m + 2, n + 2);
    case Kind::general_singular:
      return general_system(m, n, 17 * m + n, true);
    case Kind::general_regular:
      break;
  }
  return general_system(m, n, 31 * m + n, false);
}

const char* name(Kind kind) {
  return kind == Kind::model ? "model" : kind == Kind::general_singular ? "general singular" : "general regular";
}

// `check(system, right-hand side, method)` for every kind of system at every
// size, by either method; the right-hand side is drawn with the seed
// `seed(m, n)` and made consistent for a singular system.
template <class Seed, class Check>
void for_every_system(std::span<const std::pair<int, int>> sizes, Seed seed, Check check) {
  for (Kind kind : {Kind::model, Kind::general_singular, Kind::general_regular})
    for (auto [m, n] : sizes)
      for (Method method : {Method::automatic, Method::general}) {
        SCOPED_TRACE(std::string(name(kind)) + " m=" + std::to_string(m) + " n=" + std::to_string(n) +
                     (method == Method::general ? " general method" : ""));
        const SeparableSystem sys = make_system(kind, m, n);
        std::vector<float> y = random_rhs(sys, 503, seed(m, n));
        if (sys.singular) make_consistent(sys, 503, y);
        check(sys, y, method);
      }
}

TEST(BlktriAccuracy, SolvesAgainstDenseReference) {
  const std::pair<int, int> sizes[] = {{5, 3}, {10, 7}, {17, 6}, {6, 19}};
  for_every_system(
      sizes, [](int m, int n) { return m + 7 * n; },
      [](const SeparableSystem& sys, std::vector<float>& y, Method method) {
        const std::vector<double> reference = dense_solve(sys, 503, y);
        Blktri solver(method);
        initialise_and_solve(solver, sys, 503, y);
        const double error =
            sys.singular ? normalised_difference(sys, 503, y, reference) : relative_difference(sys, 503, y, reference);
        EXPECT_LT(error, solution_tolerance);
      });
}

TEST(BlktriAccuracy, ResidualIsAtSinglePrecisionLevelOnLargeGrids) {
  // 501 = 3 x 167: the cosine transforms of the full capacity go through the chirp-z DFT.
  const std::pair<int, int> sizes[] = {{99, 82}, {501, 120}, {64, 33}, {5, 120}};
  for_every_system(
      sizes, [](int m, int n) { return 3 * m + n; },
      [](const SeparableSystem& sys, std::vector<float>& y, Method method) {
        std::vector<float> x = y;
        Blktri solver(method);
        initialise_and_solve(solver, sys, 503, x);
        EXPECT_LT(relative_residual(sys, 503, x, y), residual_tolerance);
      });
}

TEST(BlktriAccuracy, ModelOperatorResidualIsAFewRoundingsOnEveryTransformPath) {
  // The cosine method on the model's operator: FFTW's own transforms (22,
  // 99, 500) and the chirp-z path (34 = 2 x 17, 37, 167, 289 = 17 x 17, the
  // primes 199, 251 and 331, and 501 = 3 x 167, the full capacity; 34 and 331
  // with transforms shorter than 2m - 1) both leave a few single-precision
  // roundings, about 4e-7.
  const std::pair<int, int> sizes[] = {{22, 14},  {99, 120},  {500, 120}, {34, 40},   {37, 30},  {167, 60},
                                       {289, 60}, {199, 120}, {251, 120}, {331, 120}, {501, 120}};
  for (auto [m, n] : sizes) {
    SCOPED_TRACE("m=" + std::to_string(m) + " n=" + std::to_string(n));
    const SeparableSystem sys = make_system(Kind::model, m, n);
    std::vector<float> y = random_rhs(sys, 503, 5 * m + n);
    make_consistent(sys, 503, y);
    std::vector<float> x = y;
    Blktri solver;
    initialise_and_solve(solver, sys, 503, x);
    // Half the general residual tolerance, which still leaves about twice the expected 4e-7.
    EXPECT_LT(relative_residual(sys, 503, x, y), 1e-6);
  }
}

TEST(BlktriAccuracy, InconsistentRightHandSideGivesTheSameNormalisedSolutionByEveryMethod) {
  // As with the model's radiation boundaries: the weighted sum of y is 1e-4 of
  // the weighted sum of its magnitudes.
  for (Kind kind : {Kind::model, Kind::general_singular}) {
    SCOPED_TRACE(name(kind));
    const SeparableSystem sys = make_system(kind, 23, 14);
    std::vector<float> y = random_rhs(sys, 503, 77);
    make_consistent(sys, 503, y);
    // The order matters: the random right-hand side is first made consistent, so that the
    // imbalance added here is the whole inconsistency and has the intended relative size.
    make_inconsistent(sys, 503, y, 1e-4);
    const std::vector<double> reference = dense_solve(sys, 503, y);
    for (Method method : {Method::automatic, Method::general}) {
      // Each method starts from its own copy of the same y and is held to the same reference.
      std::vector<float> x = y;
      Blktri solver(method);
      initialise_and_solve(solver, sys, 503, x);
      EXPECT_LT(normalised_difference(sys, 503, x, reference), solution_tolerance);
    }
  }
}

TEST(BlktriAccuracy, SolveWithOtherXCoefficientsThanTheInitialisationIsStillExact) {
  const SeparableSystem model = model_system(14, 9);
  // Non-uniform x couplings of the size of the model's, so that the system is
  // as well conditioned as the model's.
  SeparableSystem other = general_system(model.m, model.n, 5, true);
  // Scales all three x coefficient arrays by one common factor, which brings them to the model's
  // size and keeps the system singular.
  for (auto* v : {&other.am, &other.bm, &other.cm})
    for (float& c : *v) c *= model.cm[0];
  // The z coefficients must be those of the initialisation, otherwise the solve would be refused
  // with code 4.
  other.an = model.an;
  other.bn = model.bn;
  other.cn = model.cn;
  Blktri solver;
  Call init{solver, model};
  ASSERT_EQ(init.initialise(503), 0);
  std::vector<float> y = random_rhs(other, 503, 8);
  make_consistent(other, 503, y);
  const std::vector<double> reference = dense_solve(other, 503, y);
  // Takes over the initialised workspace and solves without initialising again, so the x
  // coefficients in effect have to be those passed with the solve.
  Call call{solver, other, init.w};
  ASSERT_EQ(call.solve(503, y), 0);
  EXPECT_LT(normalised_difference(other, 503, y, reference), solution_tolerance);
}

TEST(BlktriAccuracy, ZeroRightHandSideGivesExactlyZero) {
  for (Method method : {Method::automatic, Method::general}) {
    const SeparableSystem sys = model_system(101, 84);
    std::vector<float> y(503 * sys.n, 0.0f);
    Blktri solver(method);
    initialise_and_solve(solver, sys, 503, y);
    // Looks at all 503 rows, padding included. A division by a zero norm or sum inside the solver
    // would show up as NaN, which fails the comparison.
    for (float v : y) ASSERT_EQ(v, 0.0f);
  }
}

}  // namespace
}  // namespace kosa::test
