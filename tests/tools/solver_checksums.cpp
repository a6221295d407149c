// Prints the checksums of the solver's fast paths on their fixed inputs, the
// text of tests/reference_runs/solver_checksums.txt (scripts/regenerate-reference
// writes it with this).
#include <cstdio>
#include <exception>

#include "solver/solver_bits.h"

int main() {
  try {
    std::fputs(kosa::test::solver_checksums_text().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "solver_checksums: %s\n", e.what());
    return 1;
  }
}
