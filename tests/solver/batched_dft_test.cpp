// Batched complex DFTs, direct and by Bluestein's chirp-z algorithm, against
// the DFT summed in double precision, and the chirp-z path's exact bits.
#include "solver/batched_dft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "solver_bits.h"

namespace kosa::solver {
namespace {

// Which lengths go through the chirp-z path, and how long its transforms are:
// FFTW's own plans keep every length whose prime factors are at most 13 (and
// 17 and 19 themselves); the others take the cheapest of the lengths whose
// plans are fast, at least 2n - 1 or a little shorter (331: 640, 21 short,
// against 1024).
TEST(BatchedDft, ChirpZTakesTheLengthsWithLargePrimeFactors) {
  const std::pair<int, int> cases[] = {
      {22, 0},     {49, 0},     {99, 0},      {98, 0},         {100, 0},         {500, 0},     {5, 0},
      {17, 0},     {19, 0},     {13 * 13, 0}, {19 * 19, 1024}, {11 * 13 * 3, 0}, {17 * 2, 64}, {19 * 26, 1024},
      {23, 64},    {29, 64},    {37, 80},     {23 * 2, 96},    {53, 96},         {167, 384},   {193, 384},
      {199, 400},  {201, 400},  {251, 512},   {319, 640},      {321, 640},       {331, 640},   {347, 1024},
      {499, 1024}, {501, 1024}, {1009, 2048}};
  for (auto [n, length] : cases) EXPECT_EQ(BatchedDft::chirp_z_length(n), length) << "n=" << n;
}

TEST(BatchedDft, MatchesTheDftSummedInDoubleForwardAndBack) {
  struct {
    int n;
    bool chirp_z;
  } const cases[] = {
      {99, false}, {167, true}, {501, true}, {5, false}, {199, true}, {251, true}, {331, true},
      {37, true},  {17, false}, {193, true}, {53, true}, {34, true}};  // 331, 193, 53, 34: shorter than 2n - 1
  for (const auto& c : cases) {
    SCOPED_TRACE("n=" + std::to_string(c.n));
    const int rows = 8, ld = c.n + 3;
    FftwBuffer signal, spectrum;
    signal.reset(2 * static_cast<size_t>(ld) * rows);
    spectrum.reset(2 * static_cast<size_t>(ld) * rows);
    BatchedDft dft;
    ASSERT_TRUE(dft.prepare(c.n, rows, ld, signal.data(), spectrum.data()));
    EXPECT_EQ(dft.uses_chirp_z(), c.chirp_z);

    std::mt19937 gen(c.n);
    std::uniform_real_distribution<float> v(-1.0f, 1.0f);
    std::vector<float> x(2 * static_cast<size_t>(ld) * rows);
    for (float& e : x) e = v(gen);
    std::copy(x.begin(), x.end(), signal.data());
    dft.forward();
    double worst = 0.0, scale = 0.0;
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < c.n; ++k) {
        std::complex<double> sum = 0.0;
        for (int j = 0; j < c.n; ++j) {
          const double a =
              -2.0 * 3.14159265358979323846 * static_cast<double>((static_cast<long long>(j) * k) % c.n) / c.n;
          sum += std::complex<double>(x[2 * (r * ld + j)], x[2 * (r * ld + j) + 1]) * std::polar(1.0, a);
        }
        const std::complex<double> got(spectrum.data()[2 * (r * ld + k)], spectrum.data()[2 * (r * ld + k) + 1]);
        worst = std::max(worst, std::abs(got - sum));
        scale = std::max(scale, std::abs(sum));
      }
    EXPECT_LT(worst / scale, 2e-6);

    dft.backward();  // n times the input
    double back = 0.0;
    for (int r = 0; r < rows; ++r)
      for (int j = 0; j < 2 * c.n; ++j)
        back = std::max(back, static_cast<double>(std::fabs(signal.data()[2 * r * ld + j] / c.n - x[2 * r * ld + j])));
    EXPECT_LT(back, 2e-6);
  }
}

// The chirp-z path computes its complex products as written (no fused
// multiply-add, whichever compiler builds it), so its transforms, the
// solutions and the anelastic runs keep the bits stored with the reference
// runs.
TEST(BatchedDft, ChirpZKeepsItsStoredBits) {
  for (const test::ChirpZBitsCase& c : test::chirp_z_bits_cases()) {
    SCOPED_TRACE(test::name_of(c));
    EXPECT_EQ(test::chirp_z_checksum(c), test::stored_checksum(test::name_of(c)));
  }
}

}  // namespace
}  // namespace kosa::solver
