// Flush-to-zero and denormals-are-zero: subnormal results and operands count
// as zero once set, and a scope gives the caller's mode back.
#include "io/float_mode.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>

namespace kosa {
namespace {

// Through volatile, so that nothing is folded at compile time; as its bits,
// since with denormals-are-zero a subnormal compares equal to zero.
std::uint32_t product(float a, float b) {
  volatile float x = a, y = b;
  return std::bit_cast<std::uint32_t>(static_cast<float>(x * y));
}
std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

constexpr float subnormal = FLT_MIN / 4.0f;

#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
TEST(FloatMode, FlushToZeroMakesSubnormalResultsAndOperandsZero) {
  ASSERT_EQ(product(FLT_MIN, 0.25f), bits(subnormal)) << "the test starts from the default mode";
  ASSERT_EQ(product(subnormal, 4.0f), bits(FLT_MIN));
  {
    const FlushToZeroScope flush;
    EXPECT_EQ(product(FLT_MIN, 0.25f), 0u) << "a subnormal result";
    EXPECT_EQ(product(subnormal, 4.0f), 0u) << "a subnormal operand";
    EXPECT_EQ(product(FLT_MIN, 2.0f), bits(2.0f * FLT_MIN)) << "normal numbers as before";
  }
  EXPECT_EQ(product(FLT_MIN, 0.25f), bits(subnormal)) << "the caller's mode after the scope";
  EXPECT_EQ(product(subnormal, 4.0f), bits(FLT_MIN));
  set_flush_to_zero();
  EXPECT_EQ(product(FLT_MIN, 0.25f), 0u);
  EXPECT_EQ(product(subnormal, 4.0f), 0u);
}
#endif

}  // namespace
}  // namespace kosa
