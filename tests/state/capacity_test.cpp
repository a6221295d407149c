// The grid capacity chosen at build time (KOSA_NXM, KOSA_NZM) and what derives from it.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "solver/blktri.h"
#include "state/model_state.h"

namespace kosa {
namespace {

TEST(Capacity, FieldsProfilesAndRowsHoldTheBuildsCapacity) {
  EXPECT_EQ(nxm, KOSA_NXM);
  EXPECT_EQ(nzm, KOSA_NZM);
  auto f = std::make_unique<Field2D>();
  (*f)(nxm, nzm) = 1.0f;  // the last point of the capacity is inside the field
  EXPECT_EQ(f->row(nzm)[nxm], 1.0f);
  EXPECT_EQ(std::size(Profile{}.v), std::size_t{nzm + 1}) << "profiles are indexed 1..nzm";
  EXPECT_EQ(std::size(Row{}.v), std::size_t{nxm + 1}) << "rows are indexed 1..nxm";
}

TEST(Capacity, TheSolverWorkspaceHoldsWhatASolveAtFullWidthUses) {
  const std::size_t size = make_model_state()->blktr.wa.size();
  // A solve uses w(2..3m+1) as scratch, m = nx - 2 unknowns in x.
  EXPECT_GE(size, std::size_t{3 * (nxm - 2) + 1});
  if (nxm == 503 && nzm == 122) {
    EXPECT_EQ(size, 8000u) << "the default capacity keeps the workspace of 8000 reals";
    EXPECT_LE(Blktri::workspace_length(nzm - 2, nxm - 2), 8000.0);
  } else {
    EXPECT_GE(size, 8000u);
  }
}

}  // namespace
}  // namespace kosa
