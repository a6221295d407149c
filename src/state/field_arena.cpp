#include "state/field_arena.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "state/leak_check.h"

namespace kosa {

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

std::size_t mapping_length(std::size_t size) { return (size + huge_page - 1) / huge_page * huge_page; }

}  // namespace

FieldArena::~FieldArena() { release(); }

void FieldArena::release() {
  if (base_ == nullptr) return;
#ifdef KOSA_ADDRESS_CHECKED
  // The parts the state marked unaddressable are addressable again for whatever is mapped here next.
  ASAN_UNPOISON_MEMORY_REGION(base_, bytes_);
#endif
  ::munmap(base_, mapping_length(bytes_));
  base_ = nullptr;
  bytes_ = 0;
}

void FieldArena::reset(std::size_t bytes) {
  release();
  if (bytes == 0) return;
  const std::size_t length = mapping_length(bytes);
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
  base_ = reinterpret_cast<float*>(start);
  bytes_ = bytes;
}

}  // namespace kosa
