// The term of a switched-off source (streamfunction, heat source, sea breeze)
// in the equations that would read its shape.
#pragma once

#include "state/fields.h"

namespace kosa {

// A shape is read only while its case is on.  With the case off its term is
// the one the zeroed field would give: the same arithmetic on this row of
// zeros.  Indices 0..field_stride + 1 cover every column a row pointer reaches.
inline constexpr float zero_source_row[field_stride + 2]{};

// A loop that knows its case is off reads no row at all: its term is then the
// factor times the difference or value of two zeros, one value for the whole
// row, and adding that value gives the sum the same bits as the zero row does
// (it is +0 or -0 by the sign of the factor, and which one matters to a sum
// that is -0).
inline float source_off_term(float factor) { return factor * (zero_source_row[0] - zero_source_row[0]); }
inline float source_off_term(float factor_a, float factor_b) { return factor_a * zero_source_row[0] * factor_b; }

}  // namespace kosa
