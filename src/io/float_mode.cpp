/*
 * Hides each architecture's floating-point control register behind one read and one write
 * function; the public calls combine these with that architecture's flush bits.
 */
#include "io/float_mode.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace kosa {

namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr unsigned flush_bits = 0x8000u | 0x0040u;  // MXCSR FTZ (bit 15) and DAZ (bit 6)
unsigned read_mode() { return _mm_getcsr(); }
void write_mode(unsigned bits) { _mm_setcsr(bits); }
#elif defined(__aarch64__)
constexpr unsigned flush_bits = 1u << 24;  // FPCR FZ: subnormal operands and results are zero
unsigned read_mode() {
  unsigned long fpcr = 0;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
  return static_cast<unsigned>(fpcr);
}
void write_mode(unsigned bits) {
  const unsigned long fpcr = bits;
  __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
}
#else
// With no bits to set and an empty write, the code below compiles unchanged and does nothing.
constexpr unsigned flush_bits = 0;
unsigned read_mode() { return 0; }
void write_mode(unsigned) {}
#endif

}  // namespace

// Or-ing the bits in leaves the rounding mode and the other control bits as they were.
void set_flush_to_zero() { write_mode(read_mode() | flush_bits); }

FlushToZeroScope::FlushToZeroScope() : saved_(read_mode()) { set_flush_to_zero(); }

FlushToZeroScope::~FlushToZeroScope() { write_mode(saved_); }

}  // namespace kosa
