// The layout of a 2-D field: rows a padded stride apart, every row's first
// interior point on a cache line, elements and rows where the accessors say;
// the stride that the grid sets, the same for every field of a state.
#include "state/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "control/make_model_state.h"
#include "control/readnl.h"
#include "io/console.h"
#include "state/model_state.h"
#include "support/run_kosa.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

bool on_cache_line(const float* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

TEST(Field2D, RowsAreOneStrideApartAndTheDataStartsAtTheFirstElement) {
  StandaloneField f(503, 122);
  EXPECT_EQ(f.stride(), 512);
  EXPECT_EQ(f.levels(), 122);
  EXPECT_EQ(&f(1, 2) - &f(1, 1), 512);
  EXPECT_EQ(f.row(3) + 7, &f(7, 3));
  EXPECT_EQ(f.data(), &f(1, 1));
  EXPECT_EQ(f.data() + 4 + 2 * 512, &f(5, 3));
  EXPECT_EQ(f.row_at(LevelRows(f.stride(), 3).at), f.row(3));
  // The last element of the last row (its pads included) is the field's last.
  EXPECT_EQ(&f(512, 122) + 1, f.values().data() + f.values().size());
  for (int k = 1; k <= 122; ++k) ASSERT_TRUE(on_cache_line(&f(2, k))) << "level " << k;
}

TEST(Field2D, AStandaloneCopyHoldsTheValuesAndLayoutOfItsField) {
  StandaloneField f(17, 5);
  for (std::size_t j = 0; j < f.values().size(); ++j) f.values()[j] = static_cast<float>(j);
  const StandaloneField copy(f);
  f(3, 4) = -1.0f;
  EXPECT_EQ(copy.stride(), 32);
  EXPECT_EQ(copy.levels(), 5);
  EXPECT_EQ(copy(3, 4), static_cast<float>(Field2D::lead + 3 + 3 * 32));
  EXPECT_NE(copy.values().data(), f.values().data());
}

// The three levels of a prognostic field follow one another, each starting
// 13 cache lines after the one before within 4 KiB (the span of the
// first-level cache's sets), so that the rows of one level of several fields
// do not all start on neighbouring sets: on every grid.
TEST(StateArrays, TheLevelsOfAFieldStartThirteenLinesApartWithin4KiB) {
  test::StateFixture f;
  for (const auto& [nx, nz] : {std::pair{101, 84}, std::pair{51, 42}, std::pair{503, 122}, std::pair{2050, 258}}) {
    f.grid(nx, nz);
    ModelState& s = f.s;
    const struct {
      const char* name;
      const Field2D *next, *now, *past;
    } levels[] = {{"u", &s.uwind.u_next, &s.uwind.u_now, &s.uwind.u_past},
                  {"v", &s.vwind.v_next, &s.vwind.v_now, &s.vwind.v_past},
                  {"w", &s.wwind.w_next, &s.wwind.w_now, &s.wwind.w_past},
                  {"th", &s.ptemp.th_next, &s.ptemp.th_now, &s.ptemp.th_past},
                  {"pi", &s.piprt.pi_next, &s.piprt.pi_now, &s.piprt.pi_past}};
    const auto lines_apart = [](const Field2D* a, const Field2D* b) {
      return (reinterpret_cast<std::uintptr_t>(b->data()) - reinterpret_cast<std::uintptr_t>(a->data())) / 64 % 64;
    };
    for (const auto& l : levels) {
      EXPECT_EQ(lines_apart(l.next, l.now), 13u) << l.name << " at " << nx << " x " << nz;
      EXPECT_EQ(lines_apart(l.now, l.past), 13u) << l.name << " at " << nx << " x " << nz;
    }
  }
}

// The stride of a grid: its columns rounded up to whole 16-float lines.
TEST(RowStride, IsTheColumnsRoundedUpToWholeCacheLines) {
  const struct {
    int nx, stride;
  } cases[] = {{2, 16},    {15, 16},   {16, 16},   {17, 32},   {51, 64},   {101, 112},  {112, 112},
               {113, 128}, {128, 128}, {129, 144}, {201, 208}, {503, 512}, {2050, 2064}};
  for (const auto& c : cases) EXPECT_EQ(row_stride_for(c.nx), c.stride) << "nx " << c.nx;
  for (int nx = 2; nx <= 5000; ++nx) {
    ASSERT_EQ(row_stride_for(nx) % 16, 0) << nx;
    ASSERT_GE(row_stride_for(nx), nx) << nx;
    ASSERT_LT(row_stride_for(nx), nx + 16) << nx;
  }
}

// On any grid every array of the state is made for it: each field at the
// grid's stride with nz levels, column 2 of every row on a cache line, the
// rows one stride apart without overlap (also where the stride is the width
// itself), profiles of nz and rows of nx elements, a solver workspace as long
// as a solve needs, and no two arrays sharing memory.
TEST(StateArrays, EveryArrayIsMadeForTheGrid) {
  test::StateFixture f;
  for (const auto& [nx, nz] : {std::pair{2, 3}, std::pair{17, 5}, std::pair{101, 84}, std::pair{112, 9},
                               std::pair{503, 122}, std::pair{2050, 258}, std::pair{600, 130}}) {
    f.grid(nx, nz);
    ModelState& s = f.s;
    const int stride = row_stride_for(nx);
    ASSERT_EQ(s.layout.stride, stride) << nx;
    std::vector<std::pair<const float*, const float*>> spans;
    for (Field2D* field : state_fields(s)) {
      ASSERT_EQ(field->stride(), stride) << "nx " << nx;
      ASSERT_EQ(field->levels(), nz) << "nx " << nx;
      for (int k = 1; k <= nz; ++k) {
        ASSERT_TRUE(on_cache_line(&(*field)(2, k))) << "nx " << nx << " level " << k;
        ASSERT_EQ(field->row_at(LevelRows(s.layout.stride, k).at), field->row(k));
        if (k < nz) ASSERT_LT(&(*field)(nx, k), &(*field)(1, k + 1)) << "rows overlap at nx " << nx;
      }
      ASSERT_TRUE(std::all_of(field->values().begin(), field->values().end(), [](float x) { return x == 0.0f; }));
      spans.emplace_back(field->values().data(), field->values().data() + field->values().size());
    }
    for (const Profile* p : {&s.base.uinit, &s.base.tinit, &s.base.qinit, &s.base.rou, &s.base.row, &s.base.pib,
                             &s.base.zeros, &s.blktr.an, &s.blktr.bn, &s.blktr.cn}) {
      ASSERT_EQ(p->size(), nz);
      spans.emplace_back(p->values().data(), p->values().data() + p->values().size());
    }
    for (const Row* r : {&s.heatflux_case.tsurf, &s.heatflux_case.addflx, &s.blktr.am, &s.blktr.bm, &s.blktr.cm}) {
      ASSERT_EQ(r->size(), nx);
      spans.emplace_back(r->values().data(), r->values().data() + r->values().size());
    }
    ASSERT_GE(s.blktr.wa.size(), std::size_t{8000});
    ASSERT_GE(s.blktr.wa.size(), static_cast<std::size_t>(3 * (nx - 2) + 1));
    spans.emplace_back(s.blktr.wa.data(), s.blktr.wa.data() + s.blktr.wa.size());
    // A pair of flux rows for a sweep from each level, each row on a cache line.
    ASSERT_EQ(face_flux_rows(s, nz) + 2 * face_flux_row_floats(s),
              s.temporary.face_fluxes.data() + s.temporary.face_fluxes.size());
    ASSERT_GE(face_flux_row_floats(s), static_cast<std::size_t>(stride + 2));
    for (int k = 1; k <= nz; ++k) ASSERT_TRUE(on_cache_line(face_flux_rows(s, k) + face_flux_row_floats(s)));
    spans.emplace_back(s.temporary.face_fluxes.data(), s.temporary.face_fluxes.data() + s.temporary.face_fluxes.size());
    std::sort(spans.begin(), spans.end());
    for (std::size_t n = 1; n < spans.size(); ++n) ASSERT_LE(spans[n - 1].second, spans[n].first) << "arrays overlap";
    // The arena holds them all, and state_array_bytes says its size.
    const auto* first = reinterpret_cast<const char*>(s.arena.floats());
    EXPECT_EQ(reinterpret_cast<const char*>(spans.front().first), first);
    EXPECT_LE(reinterpret_cast<const char*>(spans.back().second), first + s.arena.bytes());
    EXPECT_EQ(s.arena.bytes(), state_array_bytes(nx, nz));
  }
}

// The arrays are made where the grid is read, before any holds data, for the
// namelist's grid: the program's own grid (no grid_run values), a narrow one,
// the old capacity's, and wider and deeper ones.
TEST(StateArrays, ReadingTheGridMakesTheArraysForIt) {
  for (const auto& [group, nx, nz] :
       {std::tuple{"", 101, 84}, std::tuple{"nx = 51, nz = 42", 51, 42}, std::tuple{"nx = 503, nz = 122", 503, 122},
        std::tuple{"nx = 2050, nz = 258", 2050, 258}}) {
    const std::unique_ptr<ModelState> s = make_model_state();
    EXPECT_EQ(s->arena.floats(), nullptr) << "a new state has no arrays yet";
    io::Console console = io::Console::capture();
    std::istringstream input(test::namelist({{"grid_run", group}}));
    s->units.console = &console;
    s->units.input = &input;
    readnl(*s);
    ASSERT_EQ(s->dsize.nx, nx);
    EXPECT_EQ(s->layout.stride, row_stride_for(nx));
    EXPECT_EQ(s->arena.bytes(), state_array_bytes(nx, nz));
    for (Field2D* f : state_fields(*s)) {
      ASSERT_EQ(f->stride(), row_stride_for(nx));
      ASSERT_EQ(f->levels(), nz);
    }
  }
}

// The arrays' memory grows with the grid: 36 fields and the step's two flux
// rows a level, of 4 bytes a point, and for a large grid little else.
TEST(StateArrays, TheirMemoryIsProportionalToTheGrid) {
  const auto per_point = [](int nx, int nz) {
    return static_cast<double>(state_array_bytes(nx, nz)) / (static_cast<double>(row_stride_for(nx)) * nz);
  };
  EXPECT_NEAR(per_point(2050, 258), 38.0 * 4.0, 1.0);
  EXPECT_NEAR(per_point(4100, 516), 38.0 * 4.0, 0.5);
  EXPECT_LT(per_point(101, 84), 38.0 * 4.0 * 1.3);
  EXPECT_GT(state_array_bytes(2050, 258), 40 * state_array_bytes(101, 84) / 2);
}

}  // namespace
}  // namespace kosa
