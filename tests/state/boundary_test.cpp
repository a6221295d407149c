// Ghost points of scalar and w fields, and the reset of the work fields.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <memory>

#include "state/boundary.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

void fill_distinct(Field2D& f, int nx, int nz) {
  for (int k = 1; k <= nz; ++k)
    for (int i = 1; i <= nx; ++i) f(i, k) = static_cast<float>(100 * i + k);
}

void fill_all(Field2D& f, float v) {
  for (float& x : f.values()) x = v;
}

struct Ghosts : ::testing::Test {
  test::StateFixture f;
  ModelState& s = f.s;
  static constexpr int nx = 6, nz = 5;
  void SetUp() override { f.grid(nx, nz); }
};

TEST_F(Ghosts, ScalarbcCopiesNeighbouringRowsThenColumns) {
  Field2D& t = s.ptemp.th_now;
  fill_distinct(t, nx, nz);
  const StandaloneField before(t);
  scalarbc(s, t);
  for (int i = 2; i <= nx - 1; ++i) {
    EXPECT_EQ(t(i, 1), before(i, 2));
    EXPECT_EQ(t(i, nz), before(i, nz - 1));
  }
  for (int k = 2; k <= nz - 1; ++k) {
    EXPECT_EQ(t(1, k), before(2, k));
    EXPECT_EQ(t(nx, k), before(nx - 1, k));
    for (int i = 2; i <= nx - 1; ++i) EXPECT_EQ(t(i, k), before(i, k));
  }
  // Corners from their diagonal interior neighbours.
  EXPECT_EQ(t(1, 1), before(2, 2));
  EXPECT_EQ(t(nx, 1), before(nx - 1, 2));
  EXPECT_EQ(t(1, nz), before(2, nz - 1));
  EXPECT_EQ(t(nx, nz), before(nx - 1, nz - 1));
}

TEST_F(Ghosts, WbcClosesGroundAndTopAndCopiesTheSides) {
  Field2D& w = s.wwind.w_next;
  fill_distinct(w, nx, nz);
  const StandaloneField before(w);
  wbc(s, w);
  for (int i = 2; i <= nx - 1; ++i) {
    EXPECT_EQ(w(i, 1), 0.0f);
    EXPECT_EQ(w(i, 2), 0.0f);  // the ground, even though it held a value
    EXPECT_EQ(w(i, nz), 0.0f);
    for (int k = 3; k <= nz - 1; ++k) EXPECT_EQ(w(i, k), before(i, k));
  }
  for (int k = 1; k <= nz; ++k) {
    EXPECT_EQ(w(1, k), w(2, k));
    EXPECT_EQ(w(nx, k), w(nx - 1, k));
  }
}

TEST_F(Ghosts, TwoColumnsGetOnlyTheColumnCopies) {
  f.grid(2, nz);
  Field2D& t = s.ptemp.th_now;
  fill_distinct(t, 2, nz);
  const StandaloneField before(t);
  scalarbc(s, t);
  for (int k = 1; k <= nz; ++k) {
    EXPECT_EQ(t(1, k), before(2, k)) << k;
    EXPECT_EQ(t(2, k), before(2, k)) << k;  // no row copy: level 1 keeps its own value
  }
}

// A step that computes a field level by level copies the ghost columns of
// each interior level as it goes and the rest at the end: the field must come
// out as the whole-field routine leaves it, on every grid down to the
// smallest the configuration allows (2 x 3), with nothing outside the active
// grid written.
TEST(GhostsLevelByLevel, GiveWhatTheWholeFieldRoutinesGive) {
  struct Grid {
    int nx, nz;
  };
  for (const Grid g :
       {Grid{6, 5}, Grid{17, 9}, Grid{6, 3}, Grid{2, 5}, Grid{2, 3}, Grid{16, 4}, Grid{503, 122}, Grid{2050, 7}}) {
    test::StateFixture f;
    ModelState& s = f.s;
    f.grid(g.nx, g.nz);
    // Fields of the state's stride and levels.
    auto whole = std::make_unique<StandaloneField>(s.ptemp.th_now);
    auto by_level = std::make_unique<StandaloneField>(s.ptemp.th_now);
    for (std::size_t n = 0; n < std::size(whole->values()); ++n)
      whole->values()[n] = static_cast<float>(n % 9973) + 0.5f;
    std::ranges::copy(whole->values(), by_level->values().begin());
    scalarbc(s, *whole);
    for (int k = 2; k <= g.nz - 1; ++k) side_columns_at(s, *by_level, k);
    scalarbc_ends(s, *by_level);
    for (std::size_t n = 0; n < std::size(whole->values()); ++n)
      ASSERT_EQ(by_level->values()[n], whole->values()[n])
          << "scalarbc, nx = " << g.nx << ", nz = " << g.nz << ", element " << n;

    for (std::size_t n = 0; n < std::size(whole->values()); ++n)
      whole->values()[n] = static_cast<float>(n % 9967) + 0.25f;
    std::ranges::copy(whole->values(), by_level->values().begin());
    wbc(s, *whole);
    for (int k = 3; k <= g.nz - 1; ++k) side_columns_at(s, *by_level, k);
    wbc_ends(s, *by_level);
    for (std::size_t n = 0; n < std::size(whole->values()); ++n)
      ASSERT_EQ(by_level->values()[n], whole->values()[n])
          << "wbc, nx = " << g.nx << ", nz = " << g.nz << ", element " << n;
  }
}

TEST(Zeroit, ClearsTheWholeCapacityOfShapesAndDecompositionArrays) {
  test::StateFixture f;
  ModelState& s = f.s;
  f.grid(5, 4);
  Blktr& b = s.blktr;
  Field2D* const cleared[] = {&s.heatsrc_case.hsrc,
                              &s.seabreeze_case.sb_hsrc,
                              &b.buoyw,
                              &b.pbyc,
                              &b.advu,
                              &b.advw,
                              &b.ptot,
                              &b.pdyn,
                              &b.rhsb,
                              &b.rhsd,
                              &b.rhst};
  Field2D* const kept[] = {&s.strfcn_case.str, &b.yinit, &s.accel.dudtt, &s.ptemp.th_now, &s.uwind.u_past};
  for (Field2D* fld : cleared) fill_all(*fld, 1.0f);
  for (Field2D* fld : kept) fill_all(*fld, 2.0f);
  s.vwind.ivflag = 1;
  s.rotate.fcor = 1.0e-4f;
  zeroit(s);
  for (Field2D* fld : cleared) {
    for (const float x : fld->values()) ASSERT_EQ(x, 0.0f);
  }
  for (Field2D* fld : kept) EXPECT_EQ((*fld)(s.dsize.nx, s.dsize.nz), 2.0f);
  EXPECT_EQ(s.vwind.ivflag, 0);
  EXPECT_EQ(s.rotate.fcor, 0.0f);
}

}  // namespace
}  // namespace kosa
