// The cosine method's exact bits: its row kernels (Makhoul's reordering, the
// spectra taken apart and joined, the sweeps over the modes) may be written in
// any way that moves the same data, but every float operation of a solve is
// the one stored with the reference runs, so the anelastic runs keep their
// bits, on one thread or on a team.
#include <gtest/gtest.h>

#include <string>

#include "solver_bits.h"

namespace kosa::test {
namespace {

TEST(CosineSolverBits, EverySolutionKeepsItsStoredBits) {
  for (const CosineBitsCase& c : cosine_bits_cases()) {
    SCOPED_TRACE(name_of(c));
    EXPECT_EQ(cosine_checksum(c, nullptr), stored_checksum(name_of(c)));
  }
}

// On a team each member transforms its own row pairs and sweeps its own
// modes (members without any among them): the same bits again.
TEST(CosineSolverBits, ATeamOfThreadsGivesTheSameBits) {
  for (const int members : {2, 3, 4, 7}) {
    ThreadTeam team(members);
    for (const CosineBitsCase& c : cosine_bits_cases()) {
      SCOPED_TRACE(name_of(c) + " on " + std::to_string(members) + " threads");
      EXPECT_EQ(cosine_checksum(c, &team), stored_checksum(name_of(c)));
    }
  }
}

}  // namespace
}  // namespace kosa::test
