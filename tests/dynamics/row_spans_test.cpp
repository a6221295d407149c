// The row loops' spans of whole vectors: every point of the row exactly
// covered, whole vectors wherever the row is long enough, and the plain row
// where overlapping is off.
#include <gtest/gtest.h>

#include <vector>

#include "dynamics/stencils.h"

namespace kosa {
namespace {

using stencil::in_whole_vectors;
using stencil::PointSpan;
using stencil::vector_lanes;

struct Row {
  int first, last;
};

// How often each point first..last is visited, and that nothing outside is.
template <bool Overlap>
std::vector<int> visits(const Row r) {
  std::vector<int> n(static_cast<std::size_t>(r.last + 2), 0);
  for (const PointSpan span : in_whole_vectors<Overlap>(r.first, r.last)) {
    EXPECT_GE(span.lo, r.first);
    EXPECT_LE(span.hi, r.last);
    for (int i = span.lo; i <= span.hi; ++i) ++n[static_cast<std::size_t>(i)];
  }
  return n;
}

TEST(RowSpans, CoverEveryPointInWholeVectorsWithTheLastOneOverlapping) {
  // Rows of u (from 3) and of the scalars and w (from 2) on grids from the
  // smallest to the full capacity, around multiples of the vector length.
  for (const Row r : {Row{2, 2}, Row{3, 10}, Row{2, 16}, Row{2, 17}, Row{3, 18}, Row{3, 19}, Row{2, 33}, Row{3, 100},
                      Row{2, 100}, Row{3, 502}, Row{2, 502}}) {
    const int n = r.last - r.first + 1;
    const std::vector<int> seen = visits<true>(r);
    for (int i = r.first; i <= r.last; ++i)
      EXPECT_GE(seen[static_cast<std::size_t>(i)], 1) << r.first << ".." << r.last;
    EXPECT_EQ(seen[static_cast<std::size_t>(r.first - 1)], 0);
    EXPECT_EQ(seen[static_cast<std::size_t>(r.last + 1)], 0);
    const auto spans = in_whole_vectors<true>(r.first, r.last);
    if (n < vector_lanes) {
      ASSERT_EQ(spans.count, 1);
      EXPECT_EQ(spans.spans[0].lo, r.first);
      EXPECT_EQ(spans.spans[0].hi, r.last);
      continue;
    }
    // Whole vectors from the first point; the rest, if any, as one vector ending at the last.
    EXPECT_EQ(spans.spans[0].lo, r.first);
    EXPECT_EQ((spans.spans[0].hi - spans.spans[0].lo + 1) % vector_lanes, 0) << r.first << ".." << r.last;
    EXPECT_EQ(spans.count, n % vector_lanes == 0 ? 1 : 2) << r.first << ".." << r.last;
    if (spans.count == 2) {
      EXPECT_EQ(spans.spans[1].hi, r.last);
      EXPECT_EQ(spans.spans[1].hi - spans.spans[1].lo + 1, vector_lanes);
    }
  }
}

TEST(RowSpans, WithoutOverlapAreThePlainRow) {
  for (const Row r : {Row{2, 2}, Row{3, 18}, Row{2, 100}, Row{3, 502}}) {
    const auto spans = in_whole_vectors<false>(r.first, r.last);
    ASSERT_EQ(spans.count, 1);
    EXPECT_EQ(spans.spans[0].lo, r.first);
    EXPECT_EQ(spans.spans[0].hi, r.last);
    for (int i = r.first; i <= r.last; ++i) EXPECT_EQ(visits<false>(r)[static_cast<std::size_t>(i)], 1);
  }
}

}  // namespace
}  // namespace kosa
