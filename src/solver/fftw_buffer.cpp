// Aligned float arrays from FFTW's allocator.
#include "solver/fftw_buffer.h"

#include <fftw3.h>

#include <algorithm>
#include <new>

namespace kosa::solver {

void FftwBuffer::reset(std::size_t count) {
  if (data_) fftwf_free(data_);
  data_ = nullptr;
  if (count == 0) return;
  data_ = fftwf_alloc_real(count);
  if (!data_) throw std::bad_alloc();
  std::fill(data_, data_ + count, 0.0f);
}

}  // namespace kosa::solver
