// The list of the forcing cases (case_list.cpp).
#pragma once

#include <span>

#include "state/forcing_case.h"

namespace kosa {

// Every case, in the order of their groups: the order of the echo blocks,
// of the start-up routines and of the fields at an output time.
std::span<const ForcingCase* const> forcing_cases();

}  // namespace kosa
