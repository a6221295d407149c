/*
 * Runs fixed systems through the cosine solver and fixed signals through the batched DFT, and
 * folds the bit patterns of the results into 64-bit hashes. Sizes come from the case tables, and
 * inputs from those sizes alone, so a run can be repeated exactly. The case name joins the two
 * halves: solver_checksums_text writes it beside the hash, and stored_checksum looks it up in the
 * file. Nothing here compares the two values; that is left to the caller. A case that would miss
 * the intended path throws instead of yielding a hash.
 */
#include "solver_bits.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "separable_system.h"
#include "solver/batched_dft.h"
#include "solver/cosine_solver.h"
#include "solver/fftw_buffer.h"
#include "solver/operator_structure.h"

#ifndef KOSA_SOURCE_DIR
#error "KOSA_SOURCE_DIR: the source tree, where the stored checksums lie"
#endif

namespace kosa::test {

namespace {

// FNV-1a over the bytes of the values.
struct Fnv1a {
  std::uint64_t hash = 14695981039346656037ull;
  // Takes the bytes from the lowest up by shifting, so the host's byte order does not matter. Bits
  // are hashed, not values: 0.0f and -0.0f give different results, and so does another order of
  // calls.
  void add(float x) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    for (int b = 0; b < 4; ++b) {
      hash ^= (bits >> (8 * b)) & 0xffu;
      hash *= 1099511628211ull;
    }
  }
};

std::string hex(std::uint64_t x) {
  std::ostringstream out;
  out << "0x" << std::hex << x;
  return out.str();
}

}  // namespace

const std::vector<CosineBitsCase>& cosine_bits_cases() {
  static const std::vector<CosineBitsCase> cases = {
      {5, 3, 5, true},       {7, 4, 9, true},      {15, 5, 15, true},    {16, 6, 16, true},    {17, 7, 20, true},
      {18, 3, 503, true},    {31, 9, 31, true},    {32, 10, 512, true},  {33, 11, 33, true},   {22, 14, 503, true},
      {99, 82, 512, true},   {99, 81, 99, true},   {100, 41, 100, true}, {49, 120, 503, true}, {199, 120, 512, true},
      {501, 120, 503, true}, {99, 82, 503, false}, {17, 5, 17, false},   {34, 9, 40, false},
  };
  return cases;
}

// The name is a key in a file read by whitespace-separated words, so it must hold no blanks. The
// suffix marks the regular systems, as in cosine_m99_n82_idimy503_regular.
std::string name_of(const CosineBitsCase& c) {
  return "cosine_m" + std::to_string(c.m) + "_n" + std::to_string(c.n) + "_idimy" + std::to_string(c.idimy) +
         (c.zero_row_sums ? "" : "_regular");
}

std::uint64_t cosine_checksum(const CosineBitsCase& c, ThreadTeam* team) {
  SeparableSystem sys = model_system(c.m + 2, c.n + 2);
  if (!c.zero_row_sums) {
    // Diagonally dominant z rows: every mode, 0 included, by elimination.
    const SeparableSystem z = general_system(c.m, c.n, 3 * c.m + c.n, false);
    for (int j = 0; j < c.n; ++j) {
      sys.an[j] = z.an[j] * sys.cn[0];
      sys.bn[j] = z.bn[j] * sys.cn[0];
      sys.cn[j] = z.cn[j] * sys.cn[0];
    }
    // The flag has to follow the replaced z rows: it decides below whether the right-hand side is
    // made consistent.
    sys.singular = false;
  }
  std::vector<float> y = random_rhs(sys, c.idimy, 7 * c.m + c.n);
  if (sys.singular) make_consistent(sys, c.idimy, y);
  float a = 0.0f;
  if (!solver::is_uniform_neumann(c.m, sys.am.data(), sys.bm.data(), sys.cm.data(), a))
    throw std::logic_error(name_of(c) + ": the x part is not the uniform Neumann one");
  // Found from the coefficients themselves, then held against the case, so a wrongly built system
  // cannot pass under its name.
  const bool singular = solver::has_zero_row_sums(c.n, sys.an.data(), sys.bn.data(), sys.cn.data());
  if (singular != c.zero_row_sums) throw std::logic_error(name_of(c) + ": the z part's row sums are not as named");
  solver::CosineSolver cosine;
  if (!cosine.use_team(team) || !cosine.prepare(c.m, a, c.n, sys.an.data(), sys.bn.data(), sys.cn.data(), singular))
    throw std::logic_error(name_of(c) + ": the cosine method refused the system");
  cosine.solve(c.idimy, y.data());
  Fnv1a f;
  // Only the m solution values of each row count, not the padding up to idimy: 18 of 503 for the
  // case m = 18.
  for (int j = 0; j < sys.n; ++j)
    for (int i = 0; i < sys.m; ++i) f.add(y[static_cast<std::size_t>(j) * c.idimy + i]);
  return f.hash;
}

const std::vector<ChirpZBitsCase>& chirp_z_bits_cases() {
  static const std::vector<ChirpZBitsCase> cases = {{23, 3}, {53, 5}};
  return cases;
}

std::string name_of(const ChirpZBitsCase& c) {
  return "chirp_z_n" + std::to_string(c.n) + "_rows" + std::to_string(c.rows);
}

std::uint64_t chirp_z_checksum(const ChirpZBitsCase& c) {
  // Rows are padded to a multiple of 4 complex points: n = 23 gives ld = 24, n = 53 gives 56.
  const int n = c.n, rows = c.rows, ld = (n + 3) / 4 * 4;
  solver::FftwBuffer signal, spectrum;
  signal.reset(2 * static_cast<std::size_t>(ld) * rows);
  spectrum.reset(2 * static_cast<std::size_t>(ld) * rows);
  solver::BatchedDft dft;
  if (!dft.prepare(n, rows, ld, signal.data(), spectrum.data()) || !dft.uses_chirp_z())
    throw std::logic_error(name_of(c) + ": not the chirp-z path");
  // Filled only after prepare, which is handed these buffers and so cannot disturb the input. The
  // values run from -0.5 to 0.5 in steps of 1/16.
  for (int i = 0; i < 2 * ld * rows; ++i) signal.data()[i] = static_cast<float>(i % 17) * 0.0625f - 0.5f;
  Fnv1a f;
  const auto mix = [&](const float* p) {
    for (int r = 0; r < rows; ++r)
      for (int j = 0; j < 2 * n; ++j) f.add(p[2 * r * ld + j]);
  };
  dft.forward();
  mix(spectrum.data());
  dft.backward();
  mix(signal.data());
  return f.hash;
}

std::string solver_checksums_text() {
  std::string text;
  for (const CosineBitsCase& c : cosine_bits_cases())
    text += name_of(c) + " " + hex(cosine_checksum(c, nullptr)) + "\n";
  for (const ChirpZBitsCase& c : chirp_z_bits_cases()) text += name_of(c) + " " + hex(chirp_z_checksum(c)) + "\n";
  return text;
}

std::uint64_t stored_checksum(const std::string& name) {
  std::ifstream in(KOSA_SOURCE_DIR "/tests/reference_runs/solver_checksums.txt");
  std::string key, value;
  // Base 16 lets stoull accept the 0x prefix that hex writes. The first matching name wins.
  while (in >> key >> value)
    if (key == name) return std::stoull(value, nullptr, 16);
  throw std::runtime_error("no stored checksum for " + name + " in tests/reference_runs/solver_checksums.txt");
}

}  // namespace kosa::test
