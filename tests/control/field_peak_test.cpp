// The largest magnitude of a field and its first point, as the diagnostic
// lines of an output time report them.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "control/field_peak.h"

namespace kosa {
namespace {

// Each table row plants a few values in a zeroed field, and one parameterized test compares what
// largest_magnitude returns with the row's expected magnitude, i and k. The same field is scanned
// with the position, without it, and on thread teams of several sizes, and the answers must agree.
// Indices start at 1, which leaves 0, 0 to mean that no point was larger than zero.
struct Point {
  int i, k;
  float value;
};

struct PeakCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  int nx, nz;
  std::vector<Point> points;  // on a field of zeros
  FieldPeak expected;
};

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Ties go by k before i: of 3 at (90, 40), -3 at (10, 41) and -3 at (95, 40), the first wins, as
// level 40 precedes 41 and 90 precedes 95. A NaN loses a strict comparison, so zeros and NaNs
// alone give 0 at 0, 0.
const PeakCase kCases[] = {
    {"AllZero", 101, 84, {}, {0.0f, 0, 0}},
    {"NegativeZeroIsZero", 101, 84, {{5, 5, -0.0f}}, {0.0f, 0, 0}},
    {"OnePointInAVectorPart", 101, 84, {{7, 3, -2.5f}}, {2.5f, 7, 3}},
    {"OnePointInARowsRemainder", 101, 84, {{100, 60, 1.5f}}, {1.5f, 100, 60}},
    {"GhostPointsCount", 101, 84, {{1, 1, 0.5f}, {101, 84, 0.75f}}, {0.75f, 101, 84}},
    {"BeyondTheActiveGridIsNotRead", 31, 22, {{32, 5, 9.0f}, {5, 23, 9.0f}, {2, 2, 1.0f}}, {1.0f, 2, 2}},
    {"TiesKeepTheFirstPointInKThenI", 101, 84, {{90, 40, 3.0f}, {10, 41, -3.0f}, {95, 40, -3.0f}}, {3.0f, 90, 40}},
    {"TieAcrossVectorAndRemainder", 101, 84, {{99, 10, 2.0f}, {3, 10, 2.0f}}, {2.0f, 3, 10}},
    {"NotANumberIsNeverLarger", 101, 84, {{2, 2, nan}, {50, 50, 0.25f}}, {0.25f, 50, 50}},
    {"OnlyNotANumbers", 101, 84, {{2, 2, nan}, {100, 3, nan}}, {0.0f, 0, 0}},
    {"InfinityIsLargest", 101, 84, {{60, 70, -inf}, {20, 20, 1e30f}}, {inf, 60, 70}},
    {"NarrowGridOfRemaindersOnly", 7, 5, {{6, 4, 4.0f}, {7, 5, -4.0f}}, {4.0f, 6, 4}},
};

class LargestMagnitude : public ::testing::TestWithParam<PeakCase> {};

TEST_P(LargestMagnitude, IsWhatAStrictlyLargerScanKeeps) {
  const PeakCase& c = GetParam();
  auto f = std::make_unique<StandaloneField>(503, 122);  // wider and deeper than every grid below
  for (const Point& p : c.points) (*f)(p.i, p.k) = p.value;
  const FieldPeak peak = largest_magnitude(*f, c.nx, c.nz);
  EXPECT_EQ(peak.magnitude, c.expected.magnitude);
  EXPECT_EQ(peak.i, c.expected.i);
  EXPECT_EQ(peak.k, c.expected.k);
  const FieldPeak magnitude_only = largest_magnitude(*f, c.nx, c.nz, false);
  EXPECT_EQ(magnitude_only.magnitude, c.expected.magnitude);
  EXPECT_EQ(magnitude_only.i, 0);
  EXPECT_EQ(magnitude_only.k, 0);
  // On a team, each member on a block of levels: the same.
  for (const int members : {2, 3, 7}) {
    // Seven members on the grid of 5 levels leave some member without a level of its own.
    ThreadTeam team(members);
    const FieldPeak on_team = largest_magnitude(*f, c.nx, c.nz, true, &team);
    EXPECT_EQ(on_team.magnitude, c.expected.magnitude) << members;
    EXPECT_EQ(on_team.i, c.expected.i) << members;
    EXPECT_EQ(on_team.k, c.expected.k) << members;
    EXPECT_EQ(largest_magnitude(*f, c.nx, c.nz, false, &team).k, 0) << members;
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, LargestMagnitude, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PeakCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kosa
