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
