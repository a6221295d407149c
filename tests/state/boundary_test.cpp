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
  for (float& x : f.v) x = v;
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
  Field2D before = t;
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
  Field2D before = w;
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
  Field2D before = t;
  scalarbc(s, t);
  for (int k = 1; k <= nz; ++k) {
    EXPECT_EQ(t(1, k), before(2, k)) << k;
    EXPECT_EQ(t(2, k), before(2, k)) << k;  // no row copy: level 1 keeps its own value
  }
}

TEST_F(Ghosts, EmptyOrSingleLevelFieldsLeaveTheirNeighboursAlone) {
  // A field's level 0 would be the tail of the array stored before it.
  for (int levels : {0, 1}) {
    f.grid(nx, levels);
    fill_all(s.ptemp.th_next, 5.0f);
    fill_all(s.wwind.w_next, 5.0f);
    fill_distinct(s.ptemp.th_now, nx, 2);
    fill_distinct(s.wwind.w_now, nx, 2);
    scalarbc(s, s.ptemp.th_now);
    wbc(s, s.wwind.w_now);
    for (float x : s.ptemp.th_next.v) ASSERT_EQ(x, 5.0f) << "nz = " << levels;
    for (float x : s.wwind.w_next.v) ASSERT_EQ(x, 5.0f) << "nz = " << levels;
  }
  for (int columns : {0, 1}) {
    f.grid(columns, nz);
    fill_all(s.ptemp.th_next, 5.0f);
    scalarbc(s, s.ptemp.th_now);
    for (float x : s.ptemp.th_next.v) ASSERT_EQ(x, 5.0f) << "nx = " << columns;
  }
}

// A step that computes a field level by level copies the ghost columns of
// each interior level as it goes and the rest at the end: the field must come
// out as the whole-field routine leaves it, on every grid down to the
// smallest, with nothing outside the active grid written.
TEST(GhostsLevelByLevel, GiveWhatTheWholeFieldRoutinesGive) {
  struct Grid {
    int nx, nz;
  };
  for (const Grid g :
       {Grid{6, 5}, Grid{17, 9}, Grid{6, 3}, Grid{6, 2}, Grid{6, 1}, Grid{6, 0}, Grid{2, 5}, Grid{1, 4}, Grid{0, 4}}) {
    test::StateFixture f;
    ModelState& s = f.s;
    f.grid(g.nx, g.nz);
    auto whole = std::make_unique<Field2D>(), by_level = std::make_unique<Field2D>();
    for (std::size_t n = 0; n < std::size(whole->v); ++n) whole->v[n] = static_cast<float>(n % 9973) + 0.5f;
    *by_level = *whole;
    scalarbc(s, *whole);
    for (int k = 2; k <= g.nz - 1; ++k) side_columns_at(s, *by_level, k);
    scalarbc_ends(s, *by_level);
    for (std::size_t n = 0; n < std::size(whole->v); ++n)
      ASSERT_EQ(by_level->v[n], whole->v[n]) << "scalarbc, nx = " << g.nx << ", nz = " << g.nz << ", element " << n;

    for (std::size_t n = 0; n < std::size(whole->v); ++n) whole->v[n] = static_cast<float>(n % 9967) + 0.25f;
    *by_level = *whole;
    wbc(s, *whole);
    for (int k = 3; k <= g.nz - 1; ++k) side_columns_at(s, *by_level, k);
    wbc_ends(s, *by_level);
    for (std::size_t n = 0; n < std::size(whole->v); ++n)
      ASSERT_EQ(by_level->v[n], whole->v[n]) << "wbc, nx = " << g.nx << ", nz = " << g.nz << ", element " << n;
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
    for (int k = 1; k <= nzm; ++k)
      for (int i = 1; i <= nxm; ++i) ASSERT_EQ((*fld)(i, k), 0.0f) << i << "," << k;
  }
  for (Field2D* fld : kept) EXPECT_EQ((*fld)(nxm, nzm), 2.0f);
  EXPECT_EQ(s.vwind.ivflag, 0);
  EXPECT_EQ(s.rotate.fcor, 0.0f);
}

}  // namespace
}  // namespace kosa
