// Flush-to-zero and denormals-are-zero: subnormal results and operands count
// as zero once set, and a scope gives the caller's mode back.
#include "io/float_mode.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace kosa {
namespace {

// Through volatile, so that nothing is folded at compile time.
float product(float a, float b) {
  volatile float x = a, y = b;
  return x * y;
}

constexpr float subnormal = FLT_MIN / 4.0f;

#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
TEST(FloatMode, FlushToZeroMakesSubnormalResultsAndOperandsZero) {
  ASSERT_NE(product(FLT_MIN, 0.25f), 0.0f) << "the test starts from the default mode";
  ASSERT_NE(product(subnormal, 1.0f), 0.0f);
  {
    const FlushToZeroScope flush;
    EXPECT_EQ(product(FLT_MIN, 0.25f), 0.0f) << "a subnormal result";
    EXPECT_EQ(product(subnormal, 4.0f), 0.0f) << "a subnormal operand";
    EXPECT_EQ(product(FLT_MIN, 2.0f), 2.0f * FLT_MIN) << "normal numbers as before";
  }
  EXPECT_EQ(product(FLT_MIN, 0.25f), subnormal) << "the caller's mode after the scope";
  set_flush_to_zero();
  EXPECT_EQ(product(FLT_MIN, 0.25f), 0.0f);
  EXPECT_EQ(product(subnormal, 4.0f), 0.0f);
}
#endif

}  // namespace
}  // namespace kosa
