// Rows of the source shapes of the streamfunction, heat-source and sea-breeze
// cases, as the equations read them.
#pragma once

#include "state/model_state.h"

namespace kosa {

// A shape is read only while its case is on.  With the case off its term reads
// this one row of zeros instead: the same arithmetic on the same zero values as
// the zeroed field, without streaming a whole field through the cache every
// step.  Indices 0..field_stride + 1 cover every column a row pointer reaches.
inline constexpr float zero_source_row[field_stride + 2]{};

// A loop that knows its case is off reads no row at all: its term is then the
// factor times the difference or value of two zeros, one value for the whole
// row, and adding that value gives the sum the same bits as the zero row does
// (it is +0 or -0 by the sign of the factor, and which one matters to a sum
// that is -0).
inline float source_off_term(float factor) { return factor * (zero_source_row[0] - zero_source_row[0]); }
inline float source_off_term(float factor_a, float factor_b) { return factor_a * zero_source_row[0] * factor_b; }

inline const float* source_row(const Field2D& shape, bool on, int k) { return on ? shape.row(k) : zero_source_row; }

inline const float* streamfunction_row(const ModelState& s, int k) {
  return source_row(s.strfcn_case.str, s.strfcn_case.istrfcn == 1, k);
}
inline const float* heat_source_row(const ModelState& s, int k) {
  return source_row(s.heatsrc_case.hsrc, s.heatsrc_case.ihsrc == 1, k);
}
inline const float* seabreeze_source_row(const ModelState& s, int k) {
  return source_row(s.seabreeze_case.sb_hsrc, s.seabreeze_case.iseabreeze == 1, k);
}

}  // namespace kosa
