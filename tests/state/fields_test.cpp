// The layout of a 2-D field: rows a padded stride apart, every row's first
// interior point on a cache line, elements and rows where the accessors say.
#include "state/fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "state/model_state.h"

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
  EXPECT_EQ(&(*f)(1, 2) - &(*f)(1, 1), field_stride);
  EXPECT_EQ(f->row(3) + 7, &(*f)(7, 3));
  EXPECT_EQ(f->data(), &(*f)(1, 1));
  EXPECT_EQ(f->data() + 4 + 2 * field_stride, &(*f)(5, 3));
  // The last element of the capacity is inside the field.
  EXPECT_LT(&(*f)(nxm, nzm), f->v + sizeof(f->v) / sizeof(float));
}

}  // namespace
}  // namespace kosa
