#include "state/model_state.h"

#include <algorithm>
#include <new>

#include "io/case_lock.h"
#include "io/netcdf_series.h"
#include "io/output_file.h"
#include "state/leak_check.h"

namespace kosa {

// Out of line, where the files are complete types (the solver's block is
// destroyed where the solver is: solver/blktri.cpp).
Units::~Units() = default;

namespace {

// The arrays are laid out in the arena one after another, each on a cache line.
constexpr std::size_t line_floats = 64 / sizeof(float);
constexpr std::size_t whole_lines(std::size_t floats) { return (floats + line_floats - 1) / line_floats * line_floats; }

// The floats from one field to the next.  A field's size is padded so that
// one that follows another starts 13 cache lines after it within each 4 KiB,
// the span of the first-level cache's 64 sets: the rows of one level of
// several fields, which a loop reads together, then fall on different sets
// instead of all starting one line apart.
std::size_t field_slot_floats(int stride, int nz) {
  constexpr std::size_t lines_in_4k = 64, apart = 13;
  const std::size_t lines = whole_lines(Field2D::length_for(stride, nz)) / line_floats;
  const std::size_t spread = (apart + lines_in_4k - lines % lines_in_4k) % lines_in_4k;
  return (lines + spread) * line_floats;
}

// The profiles and rows of the state, in the order the arena holds them.
constexpr int profile_count = 12, row_count = 7;
std::array<Profile*, profile_count> state_profiles(ModelState& s) {
  Base& b = s.base;
  return {&b.uinit,
          &b.tinit,
          &b.qinit,
          &b.rou,
          &b.row,
          &b.pib,
          &b.zeros,
          &s.blktr.an,
          &s.blktr.bn,
          &s.blktr.cn,
          &s.absorbing.scalar_level,
          &s.absorbing.w_level};
}
std::array<Row*, row_count> state_rows(ModelState& s) {
  return {&s.heatflux_case.tsurf, &s.heatflux_case.addflx, &s.blktr.am, &s.blktr.bm, &s.blktr.cm,
          &s.absorbing.centre,    &s.absorbing.face};
}

struct ArenaLayout {
  int stride;
  std::size_t field, profile, row, workspace, face_fluxes;  // floats of each slot
  std::size_t total() const {
    return field * state_field_count + profile * profile_count + row * row_count + workspace + face_fluxes;
  }
};

ArenaLayout arena_layout(int nx, int nz) {
  const int stride = row_stride_for(nx);
  return {.stride = stride,
          .field = field_slot_floats(stride, nz),
          .profile = whole_lines(static_cast<std::size_t>(nz) + 1),
          .row = whole_lines(static_cast<std::size_t>(nx) + 1),
          .workspace = whole_lines(static_cast<std::size_t>(solver_workspace_size(nx))),
          .face_fluxes = 2 * static_cast<std::size_t>(nz) * whole_lines(static_cast<std::size_t>(stride) + 2)};
}

// With AddressSanitizer the floats of a slot beyond its array are marked
// unaddressable, so that a read past a field's last level or a profile's
// last element is found although the arena continues there.
void mark_beyond(float* slot, std::size_t used, std::size_t slot_floats) {
#ifdef KOSA_ADDRESS_CHECKED
  ASAN_POISON_MEMORY_REGION(slot + used, (slot_floats - used) * sizeof(float));
#else
  (void)slot, (void)used, (void)slot_floats;
#endif
}

}  // namespace

std::size_t state_array_bytes(int nx, int nz) { return arena_layout(nx, nz).total() * sizeof(float); }

void size_fields(ModelState& s, int nx, int nz) {
  const ArenaLayout l = arena_layout(nx, nz);
  s.arena.reset(l.total() * sizeof(float));
  float* next = s.arena.floats();
  const auto take = [&next](std::size_t slot, std::size_t used) {
    float* const p = next;
    mark_beyond(p, used, slot);
    next += slot;
    return p;
  };
  for (Field2D* f : state_fields(s)) f->attach(take(l.field, Field2D::length_for(l.stride, nz)), l.stride, nz);
  for (Profile* p : state_profiles(s)) p->attach(take(l.profile, static_cast<std::size_t>(nz) + 1), nz);
  for (Row* r : state_rows(s)) r->attach(take(l.row, static_cast<std::size_t>(nx) + 1), nx);
  const auto workspace = static_cast<std::size_t>(solver_workspace_size(nx));
  s.blktr.wa = {take(l.workspace, workspace), workspace};
  s.temporary.face_fluxes = {take(l.face_fluxes, l.face_fluxes), l.face_fluxes};
  s.layout.stride = l.stride;
}

void StandaloneField::Free::operator()(float* p) const { ::operator delete[](p, std::align_val_t{64}); }

void StandaloneField::allocate(int stride, int nz) {
  const std::size_t floats = Field2D::length_for(stride, nz);
  storage_.reset(static_cast<float*>(::operator new[](floats * sizeof(float), std::align_val_t{64})));
  std::fill(storage_.get(), storage_.get() + floats, 0.0f);
  attach(storage_.get(), stride, nz);
}

StandaloneField::StandaloneField(int nx, int nz) { allocate(row_stride_for(nx), nz); }

StandaloneField::StandaloneField(const Field2D& values_of) {
  allocate(values_of.stride(), values_of.levels());
  std::ranges::copy(values_of.values(), values().begin());
}

std::array<Field2D*, state_field_count> state_fields(ModelState& s) {
  Blktr& b = s.blktr;
  Accel& a = s.accel;
  return {&s.uwind.u_next,
          &s.uwind.u_now,
          &s.uwind.u_past,
          &s.vwind.v_next,
          &s.vwind.v_now,
          &s.vwind.v_past,
          &s.wwind.w_next,
          &s.wwind.w_now,
          &s.wwind.w_past,
          &s.ptemp.th_next,
          &s.ptemp.th_now,
          &s.ptemp.th_past,
          &s.piprt.pi_next,
          &s.piprt.pi_now,
          &s.piprt.pi_past,
          &s.strfcn_case.str,
          &s.heatsrc_case.hsrc,
          &s.seabreeze_case.sb_hsrc,
          &b.yinit,
          &b.buoyw,
          &b.pbyc,
          &b.advu,
          &b.advw,
          &b.ptot,
          &b.pdyn,
          &b.rhsb,
          &b.rhsd,
          &b.rhst,
          &a.dudtd,
          &a.dwdtd,
          &a.dudtb,
          &a.dwdtb,
          &a.dudtt,
          &a.dwdtt,
          &s.temporary.tmp,
          &s.temporary.work};
}

}  // namespace kosa
