// The forcing cases, in the order of their namelist groups.
#include "forcing/case_list.h"

namespace kosa {

extern const ForcingCase thermal_entry, surface_flux_entry, streamfunction_entry, heat_source_entry, seabreeze_entry,
    cooling_zone_entry;

std::span<const ForcingCase* const> forcing_cases() {
  static const ForcingCase* const list[] = {&thermal_entry,     &surface_flux_entry, &streamfunction_entry,
                                            &heat_source_entry, &seabreeze_entry,    &cooling_zone_entry};
  return list;
}

}  // namespace kosa
