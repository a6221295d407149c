// An array of floats aligned as FFTW's vector code wants it, owned by a solver.
#pragma once

#include <cstddef>

namespace kosa::solver {

class FftwBuffer {
 public:
  FftwBuffer() = default;
  ~FftwBuffer() { reset(0); }
  FftwBuffer(const FftwBuffer&) = delete;
  FftwBuffer& operator=(const FftwBuffer&) = delete;

  // Replaces the contents by `count` zeros (count 0 frees).
  void reset(std::size_t count);
  float* data() { return data_; }
  const float* data() const { return data_; }

 private:
  float* data_ = nullptr;
};

}  // namespace kosa::solver
