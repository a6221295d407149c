// The floating-point mode of the model's threads: subnormal numbers flushed
// to zero, as results and as operands.
#pragma once

namespace kosa {

// Sets flush-to-zero and denormals-are-zero for the calling thread: a
// subnormal result becomes zero and a subnormal operand counts as zero.  The
// sound fronts of the thermals leave subnormals that would otherwise cost
// tens of cycles each; a value below 1.2e-38 is far below anything a field of
// the model resolves.  Every entry that runs the model (the program, the
// library's runs in memory) calls it first, so that the bits of a run are the
// same from each; the run's worker threads take the mode of the thread that
// starts them (state/thread_team.cpp).  A no-op where the hardware has no
// such mode (MXCSR on x86-64, FPCR on AArch64).
void set_flush_to_zero();

// Flush-to-zero for the lifetime of the scope, the caller's own mode again
// after it: for a run inside a program of its own (the Python interpreter),
// whose other computations keep their subnormals.
class FlushToZeroScope {
 public:
  FlushToZeroScope();
  ~FlushToZeroScope();
  FlushToZeroScope(const FlushToZeroScope&) = delete;
  FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

 private:
  unsigned saved_;
};

}  // namespace kosa
