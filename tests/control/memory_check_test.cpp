// The memory a grid needs, and the one line that refuses a grid beyond it.
#include "control/memory_check.h"

#include <gtest/gtest.h>

#include <utility>

#include "solver/blktri.h"
#include "state/model_state.h"

namespace kosa {
namespace {

// The estimate holds the state's arrays and the solver's, and grows as the grid.
TEST(RunMemory, IsTheArraysAndTheSolverAndGrowsWithTheGrid) {
  for (const auto& [nx, nz] : {std::pair{101, 84}, std::pair{503, 122}, std::pair{2050, 258}}) {
    EXPECT_GE(run_memory_bytes(nx, nz),
              static_cast<double>(state_array_bytes(nx, nz)) + Blktri::memory_estimate(nz - 2, nx - 2) - 1.0);
  }
  const double big = run_memory_bytes(4100, 516), bigger = run_memory_bytes(8200, 1032);
  EXPECT_NEAR(bigger / big, 4.0, 0.05);
  EXPECT_GT(run_memory_bytes(2147483647, 2147483647), 1e19) << "no overflow on the way";
}

TEST(RunMemory, AGridBeyondTheLimitIsRefusedInOneLine) {
  EXPECT_EQ(memory_refusal(101, 84, 6.0 * 1024 * 1024, std::size_t{8} << 20, "physical memory"), "");
  EXPECT_EQ(memory_refusal(101, 84, 8.0 * 1024 * 1024, std::size_t{8} << 20, "physical memory"), "")
      << "the limit itself fits";
  EXPECT_EQ(memory_refusal(30000, 20000, 80.5 * 1024 * 1024 * 1024, std::size_t{23} << 30, "physical memory"),
            "grid 30000 x 20000 needs 80.5 GiB of memory, 23.0 GiB available (physical memory)");
}

}  // namespace
}  // namespace kosa
