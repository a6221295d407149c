// The term of a switched-off source (streamfunction, heat source, sea breeze)
// in the equations that would read its shape.
#pragma once

namespace kosa {

// A shape is read only while its case is on.  A loop that knows its case is
// off reads no row at all: its term is the one the zeroed field would give,
// the factor times the difference or value of zeros, one value for the whole
// row.  Adding that value gives the sum the same bits as the zero row does
// (it is +0 or -0 by the sign of the factor, and which one matters to a sum
// that is -0).
inline float source_off_term(float factor) {
  const float zero = 0.0f;  // a point of the zeroed shape
  return factor * (zero - zero);
}
inline float source_off_term(float factor_a, float factor_b) {
  const float zero = 0.0f;
  return factor_a * zero * factor_b;
}

}  // namespace kosa
