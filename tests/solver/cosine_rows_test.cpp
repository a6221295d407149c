// The row kernels of the cosine transforms: whatever form the machine runs
// (vectors where it has them), the bits of the portable loops, and nothing
// written outside the row.
#include "solver/cosine_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace kosa::solver {
namespace {

constexpr int margin = 19;  // sentinels after each output row

std::vector<float> random_row(int count, std::mt19937& gen) {
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> v(count);
  for (float& x : v) x = value(gen);
  return v;
}

// Output rows of `count` values, then NaN sentinels.
std::vector<float> output_row(int count) { return std::vector<float>(count + margin, std::nanf("")); }

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

bool sentinels_kept(const std::vector<float>& v, int count) {
  for (size_t i = count; i < v.size(); ++i)
    if (!std::isnan(v[i])) return false;
  return true;
}

// Every length from 1 to 80 (below, at and across the vector widths, odd and
// even) and the solver's longer ones.
std::vector<int> lengths() {
  std::vector<int> m;
  for (int i = 1; i <= 80; ++i) m.push_back(i);
  for (int i : {99, 100, 127, 128, 199, 251, 501}) m.push_back(i);
  return m;
}

TEST(CosineRows, EveryKernelGivesThePortableBitsAtEveryLength) {
  for (int m : lengths()) {
    SCOPED_TRACE("m=" + std::to_string(m));
    std::mt19937 gen(m);
    // Inputs exactly as long as the row, so that a read past it shows under
    // the address sanitizer.
    const std::vector<float> xa = random_row(m, gen), xb = random_row(m, gen);
    const std::vector<float> z = random_row(2 * m, gen);
    const std::vector<float> c = random_row(m, gen), s = random_row(m, gen);
    const float scale = 1.0f / static_cast<float>(m);

    std::vector<float> packed = output_row(2 * m), packed_portable = output_row(2 * m);
    pack_pair(m, scale, xa.data(), xb.data(), packed.data());
    portable::pack_pair(m, scale, xa.data(), xb.data(), packed_portable.data());
    EXPECT_TRUE(same_bits(packed, packed_portable)) << "pack_pair";
    EXPECT_TRUE(sentinels_kept(packed, 2 * m)) << "pack_pair";

    std::vector<float> ua = output_row(m), ub = output_row(m), ua_portable = output_row(m), ub_portable = output_row(m);
    unpack_pair(m, z.data(), ua.data(), ub.data());
    portable::unpack_pair(m, z.data(), ua_portable.data(), ub_portable.data());
    EXPECT_TRUE(same_bits(ua, ua_portable) && same_bits(ub, ub_portable)) << "unpack_pair";
    EXPECT_TRUE(sentinels_kept(ua, m) && sentinels_kept(ub, m)) << "unpack_pair";

    std::vector<float> sa = output_row(m), sb = output_row(m), sa_portable = output_row(m), sb_portable = output_row(m);
    split_spectra(m, z.data(), c.data(), s.data(), sa.data(), sb.data());
    portable::split_spectra(m, z.data(), c.data(), s.data(), sa_portable.data(), sb_portable.data());
    EXPECT_TRUE(same_bits(sa, sa_portable) && same_bits(sb, sb_portable)) << "split_spectra";
    EXPECT_TRUE(sentinels_kept(sa, m) && sentinels_kept(sb, m)) << "split_spectra";

    std::vector<float> joined = output_row(2 * m), joined_portable = output_row(2 * m);
    join_spectra(m, xa.data(), xb.data(), c.data(), s.data(), joined.data());
    portable::join_spectra(m, xa.data(), xb.data(), c.data(), s.data(), joined_portable.data());
    EXPECT_TRUE(same_bits(joined, joined_portable)) << "join_spectra";
    EXPECT_TRUE(sentinels_kept(joined, 2 * m)) << "join_spectra";
  }
}

// The sweeps over whole padded rows, in the machine's form, against the
// portable one: every count of vectors per row from 1 to 10 (columns of up
// to eight and the rest), 17 and 32 (the full capacity), with few and many
// rows.
TEST(CosineRows, TheSweepsGiveThePortableBitsForEveryRowWidth) {
  for (int vectors : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 32})
    for (int n : {1, 2, 3, 41, 120}) {
      SCOPED_TRACE("vectors=" + std::to_string(vectors) + " n=" + std::to_string(n));
      const int ld = vectors * sweep_block;
      std::mt19937 gen(100 * vectors + n);
      std::uniform_real_distribution<float> coupling(0.5f, 2.0f), pivot(-1.0f, -0.25f);
      std::vector<float> an(n), cn(n), inverse_pivot(static_cast<size_t>(ld) * n);
      for (int j = 0; j < n; ++j) {
        an[j] = coupling(gen);
        cn[j] = coupling(gen);
      }
      for (float& v : inverse_pivot) v = pivot(gen);
      const std::vector<float> rhs = random_row(ld * n, gen);
      std::vector<float> modes = rhs, modes_portable = rhs;
      sweep_modes(n, ld, an.data(), cn.data(), inverse_pivot.data(), modes.data());
      portable::sweep_modes(n, ld, an.data(), cn.data(), inverse_pivot.data(), modes_portable.data());
      EXPECT_TRUE(same_bits(modes, modes_portable));
      EXPECT_FALSE(same_bits(modes, rhs));
    }
}

// Makhoul's order itself, on samples that name their place: the even
// samples forward, the odd ones backward from the end, the middle sample of
// an odd length in place; and unpacking restores the rows.
TEST(CosineRows, PackingIsMakhoulsOrderAndUnpackingItsInverse) {
  for (int m : {1, 2, 5, 16, 17, 18, 33, 99, 100}) {
    SCOPED_TRACE("m=" + std::to_string(m));
    std::vector<float> xa(m), xb(m);
    for (int i = 0; i < m; ++i) {
      xa[i] = static_cast<float>(i);
      xb[i] = static_cast<float>(-1 - i);
    }
    std::vector<float> z = output_row(2 * m);
    pack_pair(m, 1.0f, xa.data(), xb.data(), z.data());
    for (int k = 0; 2 * k < m; ++k) {
      EXPECT_EQ(z[2 * k], xa[2 * k]);
      EXPECT_EQ(z[2 * k + 1], xb[2 * k]);
    }
    for (int k = 0; 2 * k + 1 < m; ++k) {
      EXPECT_EQ(z[2 * (m - 1 - k)], xa[2 * k + 1]);
      EXPECT_EQ(z[2 * (m - 1 - k) + 1], xb[2 * k + 1]);
    }
    std::vector<float> ua = output_row(m), ub = output_row(m);
    unpack_pair(m, z.data(), ua.data(), ub.data());
    for (int i = 0; i < m; ++i) {
      EXPECT_EQ(ua[i], xa[i]);
      EXPECT_EQ(ub[i], xb[i]);
    }
  }
}

}  // namespace
}  // namespace kosa::solver
