// Ghost points of scalar, u and w fields, and the reset of the work fields.
#include "state/boundary.h"

#include <algorithm>
#include <iterator>

namespace kosa {

namespace {

// Column 1, column nx, level 1 and level nz are ghost points:
//
//   k = nz    g   g   g   g   g        scalar/u fields: copy of the level below
//   k = nz-1  g   o   o   o   g        w fields: 0 (the model top)
//   ...       g   o   o   o   g
//   k = 2     g   o   o   o   g        w fields: 0 (w level 2 is the ground)
//   k = 1     g   g   g   g   g        scalar/u fields: copy of level 2; w: 0
//            i=1  2  ...  nx-1 i=nx
//
// The rows are done first, the columns second, so the corners end up with
// their diagonal interior neighbours.

void copy_side_columns(const ModelState& s, Field2D& f) {
  for (int k = 1; k <= s.dsize.nz; ++k) side_columns_at(s, f, k);
}

void copy_ghost_rows(const ModelState& s, Field2D& f) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  float* const bottom = f.row(1);
  const float* const above_bottom = f.row(2);
  float* const top = f.row(nz);
  const float* const below_top = f.row(nz - 1);
  for (int i = 2; i <= nx - 1; ++i) {
    bottom[i] = above_bottom[i];
    top[i] = below_top[i];
  }
}

void zero_ground_and_lid(const ModelState& s, Field2D& w) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  // Rigid lid and rigid ground: no flow through level 2 (the ground) or level
  // nz (the top); level 1 lies below the ground.
  float* const below_ground = w.row(1);
  float* const ground = w.row(2);
  float* const top = w.row(nz);
  for (int i = 2; i <= nx - 1; ++i) {
    below_ground[i] = 0.0f;
    ground[i] = 0.0f;
    top[i] = 0.0f;
  }
}

void clear(Field2D& f) { std::ranges::fill(f.values(), 0.0f); }

}  // namespace

void scalarbc(const ModelState& s, Field2D& f) {
  copy_ghost_rows(s, f);
  copy_side_columns(s, f);
}

void wbc(const ModelState& s, Field2D& w) {
  zero_ground_and_lid(s, w);
  copy_side_columns(s, w);
}

// The side columns of a level depend on that level's own points only, and the
// ghost rows on the interior columns only, so a level's columns can be done as
// soon as the level is (side_columns_at), and the rest after the last level.
void scalarbc_ends(const ModelState& s, Field2D& f) {
  const int nz = s.dsize.nz;
  copy_ghost_rows(s, f);
  side_columns_at(s, f, 1);
  side_columns_at(s, f, nz);
}

void wbc_ends(const ModelState& s, Field2D& w) {
  const int nz = s.dsize.nz;
  zero_ground_and_lid(s, w);
  side_columns_at(s, w, 1);
  side_columns_at(s, w, 2);
  side_columns_at(s, w, nz);
}

void zeroit(ModelState& s) {
  s.vwind.ivflag = 0;
  s.rotate.fcor = 0.0f;
  // Each field whole, pads included: a case that fills only part of its shape
  // relies on the rest being 0.
  Blktr& b = s.blktr;
  for (Field2D* f : {&s.heatsrc_case.hsrc, &s.seabreeze_case.sb_hsrc, &b.buoyw, &b.pbyc, &b.advu, &b.advw, &b.ptot,
                     &b.pdyn, &b.rhsb, &b.rhsd, &b.rhst}) {
    clear(*f);
  }
}

}  // namespace kosa
