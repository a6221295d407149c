#include "state/model_state.h"

#include <sys/mman.h>

#include <cstdint>

#include "io/case_lock.h"
#include "io/netcdf_series.h"
#include "io/output_file.h"
#include "solver/blktri.h"
#include "state/leak_check.h"

namespace kosa {

// Out of line, where the solver and the files are complete types.
Blktr::~Blktr() = default;
Units::~Units() = default;

namespace {

// The state's 36 fields of the full capacity (about 9 MB) are first touched in
// start-up's zero-filling: in 4 KiB pages that is some 2200 page faults, more
// than a tenth of a default run, and as many pages to free at exit.  In 2 MiB
// pages it is five.
constexpr std::size_t huge_page = std::size_t{2} << 20;

std::size_t mapping_length(std::size_t size) { return (size + huge_page - 1) / huge_page * huge_page; }

void* map_state(std::size_t size) {
  const std::size_t length = mapping_length(size);
  // One huge page more than needed, so that the part kept starts on one.
  void* const mapped = ::mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto first = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t start = (first + huge_page - 1) / huge_page * huge_page;
  if (start > first) ::munmap(mapped, start - first);
  const std::uintptr_t end = first + length + huge_page;
  if (end > start + length) ::munmap(reinterpret_cast<void*>(start + length), end - (start + length));
  // Advice only: where the system has no huge pages to give, the pages are the usual ones.
  ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
  // The mapping holds the strings, vectors and solver of the run.
#ifdef KOSA_LEAK_CHECKED
  __lsan_register_root_region(reinterpret_cast<void*>(start), length);
#endif
  return reinterpret_cast<void*>(start);
}

void unmap_state(void* state, std::size_t size) {
#ifdef KOSA_LEAK_CHECKED
  __lsan_unregister_root_region(state, mapping_length(size));
#endif
  ::munmap(state, mapping_length(size));
}

}  // namespace

void* ModelState::operator new(std::size_t size) { return map_state(size); }
void* ModelState::operator new(std::size_t size, std::align_val_t alignment) {
  static_assert(alignof(ModelState) <= huge_page);
  (void)alignment;  // at most the huge page the mapping starts on
  return map_state(size);
}
void ModelState::operator delete(void* state, std::size_t size) noexcept { unmap_state(state, size); }
void ModelState::operator delete(void* state, std::size_t size, std::align_val_t) noexcept { unmap_state(state, size); }

// ModelState has no user-provided constructor, so value-initialisation zero-fills
// every block before the members with constructors (strings, files) are built.
std::unique_ptr<ModelState> make_model_state() {
  auto s = std::make_unique<ModelState>();
  s->blktr.blktri = std::make_unique<Blktri>();
  s->units.ctl = std::make_unique<io::TextFile>();
  s->units.dat = std::make_unique<io::RecordFile>();
  s->units.nc = std::make_unique<io::NetcdfSeries>();
  s->units.lock = std::make_unique<io::CaseLock>();
  return s;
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
          &s.temporary.work,
          &s.monotone.low,
          &s.monotone.flux_x,
          &s.monotone.flux_z,
          &s.monotone.limit_up,
          &s.monotone.limit_down};
}

void set_row_stride(ModelState& s, int nx) {
  const int stride = row_stride_for(nx);
  s.layout.stride = stride;
  for (Field2D* f : state_fields(s)) f->set_stride(stride);
}

}  // namespace kosa
