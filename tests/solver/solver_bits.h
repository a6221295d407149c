// The bits of the solver's fast paths on fixed inputs, as checksums: the cosine
// method's solutions and the chirp-z transforms.  The stored values live in
// tests/reference_runs/solver_checksums.txt, which `make regenerate-reference`
// writes anew (tests/tools/solver_checksums.cpp) for a change meant to alter them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/thread_team.h"

namespace kosa::test {

// One checked solve of the cosine method.  The lengths cover the vector
// widths' edges (m below, at and just above 16 and 32 points, odd and even:
// the middle sample of an odd m stays in place), FFTW's own plans (22 of the
// stored runs, 99 of the default grid) and the chirp-z path (199, 501), an odd
// n (the last pair's second row is zero), leading dimensions from m itself to
// 512, and a z part without zero row sums, whose mode 0 is eliminated like
// the others.
struct CosineBitsCase {
  int m, n, idimy;
  bool zero_row_sums;
};
const std::vector<CosineBitsCase>& cosine_bits_cases();
std::string name_of(const CosineBitsCase& c);
// The checksum of the case's solution, solved on `team` (nullptr: this thread).
std::uint64_t cosine_checksum(const CosineBitsCase& c, ThreadTeam* team);

// One checked pair of chirp-z transforms: n = 23, the shortest length that
// takes the chirp-z path (transforms of 64 points), and n = 53, whose
// transforms of 96 points are 9 short of 2n - 1, so that the aliased terms
// are added back too.
struct ChirpZBitsCase {
  int n, rows;
};
const std::vector<ChirpZBitsCase>& chirp_z_bits_cases();
std::string name_of(const ChirpZBitsCase& c);
// The checksum of the forward and backward transforms of a fixed, exactly
// representable input.
std::uint64_t chirp_z_checksum(const ChirpZBitsCase& c);

// Every case's name and checksum, one "NAME 0xHEX" line each: the file's text.
std::string solver_checksums_text();
// The checksum stored for `name` in the file (0 and a failure when none).
std::uint64_t stored_checksum(const std::string& name);

}  // namespace kosa::test
