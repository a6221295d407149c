// The forcing cases, in the order of their namelist groups.  A new case adds
// two lines here, one to each list: the declaration of the entry its file
// defines and its place in the order.
#include "forcing/case_list.h"

namespace kosa {

extern const ForcingCase thermal_entry;
extern const ForcingCase surface_flux_entry;
extern const ForcingCase streamfunction_entry;
extern const ForcingCase heat_source_entry;
extern const ForcingCase seabreeze_entry;
extern const ForcingCase cooling_zone_entry;

std::span<const ForcingCase* const> forcing_cases() {
  // One line each, so that a new case adds one line.
  // clang-format off
  static const ForcingCase* const list[] = {
      &thermal_entry,
      &surface_flux_entry,
      &streamfunction_entry,
      &heat_source_entry,
      &seabreeze_entry,
      &cooling_zone_entry,
  };
  // clang-format on
  return list;
}

}  // namespace kosa
