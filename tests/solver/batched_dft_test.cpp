// Batched complex DFTs, direct and by Bluestein's chirp-z algorithm, against
// the DFT summed in double precision.
#include "solver/batched_dft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace kosa::solver {
namespace {

TEST(BatchedDft, MatchesTheDftSummedInDoubleForwardAndBack) {
  struct {
    int n;
    bool chirp_z;
  } const cases[] = {{99, false}, {167, false}, {501, true}, {5, false}};  // as FFTW counts them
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

}  // namespace
}  // namespace kosa::solver
