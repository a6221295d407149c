// The step completion: Robert-Asselin filter and rotation of the time levels, per step kind.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dynamics/dynamics.h"
#include "support/state_fixture.h"
#include "support/storage_points.h"

namespace kosa {
namespace {

struct Levels {
  Field2D *next, *now, *past;
};

struct Completion : ::testing::Test {
  test::StateFixture f;
  ModelState& s = f.s;
  static constexpr int nx = 6, nz = 5;
  void SetUp() override {
    f.grid(nx, nz);
    s.difus.eps = 0.1f;
  }
  Levels u() { return {&s.uwind.u_next, &s.uwind.u_now, &s.uwind.u_past}; }
  Levels v() { return {&s.vwind.v_next, &s.vwind.v_now, &s.vwind.v_past}; }
  Levels w() { return {&s.wwind.w_next, &s.wwind.w_now, &s.wwind.w_past}; }
  Levels th() { return {&s.ptemp.th_next, &s.ptemp.th_now, &s.ptemp.th_past}; }
  Levels pi() { return {&s.piprt.pi_next, &s.piprt.pi_now, &s.piprt.pi_past}; }
  // Distinct values on every element of the storage but the pads between
  // the rows of the grid, which hold zeros as in the program, so that an
  // element beyond the grid (the lead, the last row's tail, a level beyond
  // nz) that the completion touched, or a pad it did not keep zero, would
  // show.
  static void fill(const Levels& l, float base, int nx, int nz) {
    for (std::size_t j = 0; j < l.now->values().size(); ++j) {
      const float i = static_cast<float>(j % 512 + 1), k = static_cast<float>(j / 512 + 1);
      const bool pad = between_rows(*l.now, j, nx, nz);
      l.next->values()[j] = pad ? 0.0f : base + 0.25f * i + k;
      l.now->values()[j] = pad ? 0.0f : base - 0.5f * (i * k);
      l.past->values()[j] = pad ? 0.0f : base + 2.0f * k - i;
    }
  }
  // A pad between two rows of an nx x nz grid: past column nx of rows 1..nz-1.
  static bool between_rows(const Field2D& f, std::size_t j, int nx, int nz) {
    const test::StoragePoint p = test::storage_point(f, j, nx, nz);
    return p.k >= 1 && p.k < nz && p.i > nx;
  }
  struct Copy {
    StandaloneField next, now, past;
  };
  static std::unique_ptr<Copy> copy(const Levels& l) {
    return std::make_unique<Copy>(Copy{StandaloneField(*l.next), StandaloneField(*l.now), StandaloneField(*l.past)});
  }
};

// after == filter and rotation of `before`, on exactly i = 1..nx, k = 1..nz
// of the rows; the pads between them zero.  The new level becomes the now
// level whole and the now level's storage the next level, so beyond the grid
// (the lead, the last row's tail) each element goes with its level: the now
// level's are those the next level had, the next level's those the now
// level had, and the past level's stay as they were.
void expect_rotated(const Completion::Copy& before, const Levels& after, float eps, int nx, int nz,
                    const std::string& name) {
  for (std::size_t j = 0; j < after.now->values().size(); ++j) {
    const test::StoragePoint p = test::storage_point(*after.now, j, nx, nz);
    if (Completion::between_rows(*after.now, j, nx, nz)) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(after.past->values()[j]), 0u) << name << " pad " << p.i << "," << p.k;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(after.now->values()[j]), 0u) << name << " pad " << p.i << "," << p.k;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(after.next->values()[j]), 0u) << name << " pad " << p.i << "," << p.k;
      continue;
    }
    const bool active = p.on_grid;
    const float n = before.now.values()[j];
    const float filtered = n + eps * (before.next.values()[j] - 2.0f * n + before.past.values()[j]);
    ASSERT_EQ(after.past->values()[j], active ? filtered : before.past.values()[j])
        << name << " past " << p.i << "," << p.k;
    ASSERT_EQ(after.now->values()[j], before.next.values()[j]) << name << " now " << p.i << "," << p.k;
    ASSERT_EQ(after.next->values()[j], active ? 0.0f : before.now.values()[j]) << name << " next " << p.i << "," << p.k;
  }
}

void expect_untouched(const Completion::Copy& before, const Levels& after, const std::string& name) {
  for (std::size_t j = 0; j < after.now->values().size(); ++j) {
    ASSERT_EQ(after.next->values()[j], before.next.values()[j]) << name;
    ASSERT_EQ(after.now->values()[j], before.now.values()[j]) << name;
    ASSERT_EQ(after.past->values()[j], before.past.values()[j]) << name;
  }
}

struct KindCase {
  const char* name;
  StepKind kind;
  int ivflag;
  bool v_rotated, pi_rotated;
};

class FieldSets : public Completion, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FieldSets, FiltersAndRotatesExactlyTheFieldsOfTheStepKindOverGhostPointsToo) {
  const KindCase& c = GetParam();
  s.vwind.ivflag = c.ivflag;
  const Levels all[] = {u(), v(), w(), th(), pi()};
  const char* names[] = {"u", "v", "w", "th", "pi"};
  std::vector<std::unique_ptr<Copy>> before;
  for (int n = 0; n < 5; ++n) {
    fill(all[n], 10.0f * static_cast<float>(n + 1), nx, nz);
    before.push_back(copy(all[n]));
  }
  complete_step(s, c.kind);
  const bool rotated[] = {true, c.v_rotated, true, true, c.pi_rotated};
  for (int n = 0; n < 5; ++n) {
    if (rotated[n]) {
      expect_rotated(*before[n], all[n], 0.1f, nx, nz, names[n]);
    } else {
      expect_untouched(*before[n], all[n], names[n]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldSets,
    ::testing::Values(KindCase{"CompressibleWithoutRotation", StepKind::compressible, 0, false, true},
                      KindCase{"CompressibleWithRotation", StepKind::compressible, 1, true, true},
                      KindCase{"AnelasticLeavesPiToItsSolve", StepKind::anelastic, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Short rows and long rows take different loops: every width filters every
// column of every level and nothing beyond.
TEST_F(Completion, FiltersEveryColumnOfNarrowAndWideGrids) {
  for (int width : {2, 3, 17, 18, 33, 101, 128, 129, 130, 145, 201, 503, 2050}) {
    f.grid(width, nz);
    fill(th(), 1.0f + static_cast<float>(width), width, nz);
    auto before = copy(th());
    complete_step(s, StepKind::compressible);
    expect_rotated(*before, th(), 0.1f, width, nz, "th at nx = " + std::to_string(width));
  }
}

TEST_F(Completion, ZeroEpsKeepsTheNowLevelAsItWas) {
  s.difus.eps = 0.0f;
  fill(th(), 3.0f, nx, nz);
  auto before = copy(th());
  complete_step(s, StepKind::compressible);
  for (int k = 1; k <= nz; ++k)
    for (int i = 1; i <= nx; ++i) ASSERT_EQ(s.ptemp.th_past(i, k), before->now(i, k));
}

TEST_F(Completion, EqualLevelsPassTheFilterUnchangedForAnyEps) {
  for (float eps : {0.005f, 0.3f, 1.0f}) {
    s.difus.eps = eps;
    for (int k = 1; k <= nz; ++k) {
      for (int i = 1; i <= nx; ++i) {
        const float x = 0.1f * static_cast<float>(i) - 7.3f * static_cast<float>(k);
        s.ptemp.th_next(i, k) = s.ptemp.th_now(i, k) = s.ptemp.th_past(i, k) = x;
      }
    }
    complete_step(s, StepKind::compressible);
    for (int k = 1; k <= nz; ++k) {
      for (int i = 1; i <= nx; ++i) {
        const float x = 0.1f * static_cast<float>(i) - 7.3f * static_cast<float>(k);
        ASSERT_EQ(s.ptemp.th_past(i, k), x) << eps;
        ASSERT_EQ(s.ptemp.th_now(i, k), x) << eps;
      }
    }
  }
}

}  // namespace
}  // namespace kosa
