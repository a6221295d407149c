// The memory of a state's arrays: one zero-filled mapping for the run's grid.
#pragma once

#include <cstddef>

namespace kosa {

// One anonymous mapping, zero-filled, starting on a 2 MiB boundary and asking
// for huge pages where the system offers them: the arrays are first touched
// all at once by start-up, and in 4 KiB pages that is a page fault every
// 1024 floats.  Given back when the arena is reset or destroyed.
class FieldArena {
 public:
  FieldArena() = default;
  ~FieldArena();
  FieldArena(const FieldArena&) = delete;
  FieldArena& operator=(const FieldArena&) = delete;

  // A new zero-filled mapping of at least `bytes` (the old one given back
  // first); std::bad_alloc when the system refuses it.
  void reset(std::size_t bytes);
  float* floats() const { return base_; }
  std::size_t bytes() const { return bytes_; }

 private:
  void release();
  float* base_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace kosa
