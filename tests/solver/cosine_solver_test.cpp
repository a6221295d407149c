// The cosine method's exact bits: its row kernels (Makhoul's reordering, the
// spectra taken apart and joined, the sweeps over the modes) may be written in
// any way that moves the same data, but every float operation of a solve is
// the one of its first build, so the anelastic runs keep their bits, on one
// thread or on a team.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "separable_system.h"
#include "solver/cosine_solver.h"
#include "solver/operator_structure.h"

namespace kosa::test {
namespace {

std::uint64_t fnv1a(const SeparableSystem& sys, int idimy, const std::vector<float>& y) {
  std::uint64_t hash = 14695981039346656037ull;
  for (int j = 0; j < sys.n; ++j)
    for (int i = 0; i < sys.m; ++i) {
      std::uint32_t bits = 0;
      std::memcpy(&bits, &y[static_cast<size_t>(j) * idimy + i], sizeof bits);
      for (int b = 0; b < 4; ++b) {
        hash ^= (bits >> (8 * b)) & 0xffu;
        hash *= 1099511628211ull;
      }
    }
  return hash;
}

// The checksums of the solutions of the first build (clang 19 and g++ 12,
// FFTW 3.3.10's estimated plans on this machine kind).  The lengths cover the
// vector widths' edges (m below, at and just above 16 and 32 points, odd and
// even: the middle sample of an odd m stays in place), FFTW's own plans (22 of
// the stored runs, 99 of the default grid) and the chirp-z path (199, 501), an
// odd n (the last pair's second row is zero), leading dimensions from m itself
// to 512, and a z part without zero row sums, whose mode 0 is eliminated like
// the others.
struct BitsCase {
  int m, n, idimy;
  bool zero_row_sums;
  std::uint64_t checksum;
};

std::string case_name(const BitsCase& c) {
  return "m=" + std::to_string(c.m) + " n=" + std::to_string(c.n) + " idimy=" + std::to_string(c.idimy) +
         (c.zero_row_sums ? "" : " regular");
}

const BitsCase kBitsCases[] = {
    {5, 3, 5, true, 0xa7db51d3f56b87b1ull},       {7, 4, 9, true, 0xdde64d8383f7f622ull},
    {15, 5, 15, true, 0xe728e193ab7ac543ull},     {16, 6, 16, true, 0xa87802fb04257ab4ull},
    {17, 7, 20, true, 0xbe231548c7e9fd5aull},     {18, 3, 503, true, 0x2c818bab96777dc3ull},
    {31, 9, 31, true, 0x5697c17e4506820bull},     {32, 10, 512, true, 0x975d8eb5ca1bddf9ull},
    {33, 11, 33, true, 0x7bc868829701e92bull},    {22, 14, 503, true, 0xa900fb1ad74cc447ull},
    {99, 82, 512, true, 0x18ed2efd14643187ull},   {99, 81, 99, true, 0x8ff4589465477495ull},
    {100, 41, 100, true, 0x128dbd6ffccd4883ull},  {49, 120, 503, true, 0x1206df2b7026df6bull},
    {199, 120, 512, true, 0x8f26eb703df75058ull}, {501, 120, 503, true, 0x5efb33c2ec3fa027ull},
    {99, 82, 503, false, 0x7aef0f06c8a4ecb5ull},  {17, 5, 17, false, 0xf0841fe928b9bd26ull},
    {34, 9, 40, false, 0x4991e02c181b0911ull},
};

// One case solved by the cosine method on `team` (nullptr: on this thread);
// the checksum of its solution.
std::uint64_t solution_checksum(const BitsCase& c, ThreadTeam* team) {
  SeparableSystem sys = model_system(c.m + 2, c.n + 2);
  if (!c.zero_row_sums) {
    // Diagonally dominant z rows: every mode, 0 included, by elimination.
    const SeparableSystem z = general_system(c.m, c.n, 3 * c.m + c.n, false);
    for (int j = 0; j < c.n; ++j) {
      sys.an[j] = z.an[j] * sys.cn[0];
      sys.bn[j] = z.bn[j] * sys.cn[0];
      sys.cn[j] = z.cn[j] * sys.cn[0];
    }
    sys.singular = false;
  }
  std::vector<float> y = random_rhs(sys, c.idimy, 7 * c.m + c.n);
  if (sys.singular) make_consistent(sys, c.idimy, y);
  float a = 0.0f;
  EXPECT_TRUE(solver::is_uniform_neumann(c.m, sys.am.data(), sys.bm.data(), sys.cm.data(), a));
  solver::CosineSolver cosine;
  const bool singular = solver::has_zero_row_sums(c.n, sys.an.data(), sys.bn.data(), sys.cn.data());
  EXPECT_EQ(singular, c.zero_row_sums);
  EXPECT_TRUE(cosine.use_team(team));
  EXPECT_TRUE(cosine.prepare(c.m, a, c.n, sys.an.data(), sys.bn.data(), sys.cn.data(), singular));
  cosine.solve(c.idimy, y.data());
  return fnv1a(sys, c.idimy, y);
}

TEST(CosineSolverBits, EverySolutionKeepsTheBitsOfItsFirstBuild) {
  for (const BitsCase& c : kBitsCases) {
    SCOPED_TRACE(case_name(c));
    EXPECT_EQ(solution_checksum(c, nullptr), c.checksum);
  }
}

// On a team each member transforms its own row pairs and sweeps its own
// modes (members without any among them): the same bits again.
TEST(CosineSolverBits, ATeamOfThreadsGivesTheSameBits) {
  for (const int members : {2, 3, 4, 7}) {
    ThreadTeam team(members);
    for (const BitsCase& c : kBitsCases) {
      SCOPED_TRACE(case_name(c) + " on " + std::to_string(members) + " threads");
      EXPECT_EQ(solution_checksum(c, &team), c.checksum);
    }
  }
}

}  // namespace
}  // namespace kosa::test
