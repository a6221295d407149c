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
#include <vector>

#include "control/readnl.h"
#include "io/console.h"
#include "state/model_state.h"
#include "support/run_kosa.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

bool on_cache_line(const float* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

TEST(Field2D, EveryRowsFirstInteriorPointStartsACacheLine) {
  EXPECT_EQ(field_stride % 16, 0);
  EXPECT_GE(field_stride, nxm);
  EXPECT_LT(field_stride, nxm + 16);
  const std::unique_ptr<ModelState> s = make_model_state();
  for (Field2D* f : {&s->uwind.u_next, &s->wwind.w_now, &s->ptemp.th_past, &s->blktr.rhst, &s->accel.dwdtt})
    for (int k = 1; k <= nzm; ++k) ASSERT_TRUE(on_cache_line(&(*f)(2, k))) << "level " << k;
}

TEST(Field2D, RowsAreOneStrideApartAndTheDataStartsAtTheFirstElement) {
  auto f = std::make_unique<Field2D>();
  EXPECT_EQ(f->stride(), field_stride) << "a field of its own has the capacity's stride";
  EXPECT_EQ(&(*f)(1, 2) - &(*f)(1, 1), field_stride);
  EXPECT_EQ(f->row(3) + 7, &(*f)(7, 3));
  EXPECT_EQ(f->data(), &(*f)(1, 1));
  EXPECT_EQ(f->data() + 4 + 2 * field_stride, &(*f)(5, 3));
  EXPECT_EQ(f->row_at(LevelRows(f->stride(), 3).at), f->row(3));
  // The last element of the capacity is inside the field.
  EXPECT_LT(&(*f)(nxm, nzm), f->v + sizeof(f->v) / sizeof(float));
}

// The three levels of a prognostic field follow one another, each starting
// 13 cache lines after the one before within 4 KiB (the span of the
// first-level cache's sets), so that the rows of one level of several fields
// do not all start on neighbouring sets.
TEST(Field2D, TheLevelsOfAFieldStartThirteenLinesApartWithin4KiB) {
  const std::unique_ptr<ModelState> s = make_model_state();
  const struct {
    const char* name;
    const Field2D *next, *now, *past;
  } levels[] = {{"u", &s->uwind.u_next, &s->uwind.u_now, &s->uwind.u_past},
                {"v", &s->vwind.v_next, &s->vwind.v_now, &s->vwind.v_past},
                {"w", &s->wwind.w_next, &s->wwind.w_now, &s->wwind.w_past},
                {"th", &s->ptemp.th_next, &s->ptemp.th_now, &s->ptemp.th_past},
                {"pi", &s->piprt.pi_next, &s->piprt.pi_now, &s->piprt.pi_past}};
  const auto lines_apart = [](const Field2D* a, const Field2D* b) {
    return (reinterpret_cast<std::uintptr_t>(b) - reinterpret_cast<std::uintptr_t>(a)) / 64 % 64;
  };
  for (const auto& l : levels) {
    EXPECT_EQ(lines_apart(l.next, l.now), 13u) << l.name;
    EXPECT_EQ(lines_apart(l.now, l.past), 13u) << l.name;
  }
}

// The stride of a grid: its columns rounded up to whole 16-float lines, the
// capacity's for the widest grid.
TEST(RowStride, IsTheColumnsRoundedUpToWholeCacheLines) {
  const struct {
    int nx, stride;
  } cases[] = {{2, 16},    {15, 16},   {16, 16},   {17, 32},   {51, 64},   {101, 112},
               {112, 112}, {113, 128}, {128, 128}, {129, 144}, {201, 208}, {503, 512}};
  for (const auto& c : cases) EXPECT_EQ(row_stride_for(c.nx), c.stride) << "nx " << c.nx;
  for (int nx = 2; nx <= nxm; ++nx) {
    ASSERT_EQ(row_stride_for(nx) % 16, 0) << nx;
    ASSERT_GE(row_stride_for(nx), nx) << nx;
    ASSERT_LT(row_stride_for(nx), nx + 16) << nx;
  }
  EXPECT_EQ(row_stride_for(nxm), field_stride);
}

// On any grid the state's rows are contiguous at the grid's stride: every
// field takes it, the rows of a level lie one stride apart without overlap
// (also where the stride is the width itself, and at the full capacity),
// column 2 of every row starts a cache line, and the last level fits.
TEST(RowStride, EveryFieldOfTheStateTakesTheGridsStride) {
  test::StateFixture f;
  for (int nx : {2, 17, 51, 101, 112, 128, 201, 333, nxm}) {
    f.grid(nx, nzm);
    const int stride = row_stride_for(nx);
    ASSERT_EQ(f.s.layout.stride, stride) << nx;
    for (Field2D* field : state_fields(f.s)) {
      ASSERT_EQ(field->stride(), stride) << "nx " << nx;
      for (int k = 1; k <= nzm; ++k) {
        ASSERT_TRUE(on_cache_line(&(*field)(2, k))) << "nx " << nx << " level " << k;
        ASSERT_EQ(field->row_at(LevelRows(f.s.layout.stride, k).at), field->row(k));
        if (k < nzm) {
          ASSERT_EQ(&(*field)(1, k + 1) - &(*field)(1, k), stride);
          ASSERT_LT(&(*field)(nx, k), &(*field)(1, k + 1)) << "rows overlap at nx " << nx;
        }
      }
      ASSERT_LT(&(*field)(nx, nzm), field->v + sizeof(field->v) / sizeof(float));
    }
  }
}

// state_fields reaches every 2-D field of the state: no field lies outside
// the ones it lists, since no gap between them (nor before the first or after
// the last) holds the bytes of a field beside the state's other members.
TEST(RowStride, TheStatesListOfFieldsMissesNone) {
  const std::unique_ptr<ModelState> s = make_model_state();
  const auto fields = state_fields(*s);
  std::vector<const char*> starts;
  for (Field2D* f : fields) starts.push_back(reinterpret_cast<const char*>(f));
  std::sort(starts.begin(), starts.end());
  ASSERT_EQ(std::adjacent_find(starts.begin(), starts.end()), starts.end()) << "a field listed twice";
  const char* const begin = reinterpret_cast<const char*>(s.get());
  const char* const wa = reinterpret_cast<const char*>(s->blktr.wa.data());
  // The bytes between the fields that are not the solver workspace: the
  // profiles, rows, scalars, strings and pointers of the blocks.
  std::ptrdiff_t gap_start = 0;
  for (const char* p : starts) {
    std::ptrdiff_t gap = (p - begin) - gap_start;
    if (wa >= begin + gap_start && wa < p) gap -= static_cast<std::ptrdiff_t>(sizeof(s->blktr.wa));
    EXPECT_LT(gap, static_cast<std::ptrdiff_t>(sizeof(Field2D))) << "an unlisted field could lie before " << p - begin;
    gap_start = (p - begin) + static_cast<std::ptrdiff_t>(sizeof(Field2D));
  }
  EXPECT_LT(static_cast<std::ptrdiff_t>(sizeof(ModelState)) - gap_start, static_cast<std::ptrdiff_t>(sizeof(Field2D)));
}

// The stride is set where the grid is read, before any field holds data, for
// the namelist's nx; the program's own grid (no grid_run values) takes 112.
TEST(RowStride, ReadingTheGridSetsItsStrideBeforeAnyFieldHoldsData) {
  for (const auto& [group, nx] : {std::pair{"", 101}, std::pair{"nx = 51, nz = 42", 51}, std::pair{"nx = 503", 503}}) {
    const std::unique_ptr<ModelState> s = make_model_state();
    io::Console console = io::Console::capture();
    std::istringstream input(test::namelist({{"grid_run", group}}));
    s->units.console = &console;
    s->units.input = &input;
    readnl(*s);
    ASSERT_EQ(s->dsize.nx, nx);
    EXPECT_EQ(s->layout.stride, row_stride_for(nx));
    for (Field2D* f : state_fields(*s)) {
      ASSERT_EQ(f->stride(), row_stride_for(nx));
      ASSERT_TRUE(std::all_of(std::begin(f->v), std::end(f->v), [](float x) { return x == 0.0f; }));
    }
  }
}

}  // namespace
}  // namespace kosa
