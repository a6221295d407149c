// The data file: one field per write_to_grads_dat call, one output time per prepare_grads call.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "io/output_file.h"
#include "output/data_records.h"
#include "output/grads.h"
#include "support/run_kosa.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

using test::Record;

// Every element of the field, its pads and the levels beyond a smaller grid's included.
void fill(Field2D& f, float value) { std::ranges::fill(f.values(), value); }

// A state writing to its own data file, read back as records.
struct DataFile : ::testing::Test {
  test::StateFixture f;
  // Refers into f, so f has to stay declared before it: members are constructed in order of
  // declaration.
  ModelState& s = f.s;
  std::string path;

  void SetUp() override {
    path = test::fresh_directory("dat") + "/case.dat";
    s.units.dat->open(path);
  }
  // Closes the unit before reading, so that buffered output has reached the file. Call it after
  // the last write and once per test; records() goes through it too, so a test uses one or the
  // other.
  std::string bytes() {
    s.units.dat->close();
    return test::read_file(path);
  }
  // A damaged frame is reported without stopping the test, so callers assert the record count
  // before they index into the result.
  std::vector<Record> records() {
    bool framed = false;
    auto r = test::split_records(bytes(), &framed);
    EXPECT_TRUE(framed) << "damaged record frame";
    return r;
  }
};

// ---- write_to_grads_dat ---------------------------------------------------

struct ModeCase {
  int mode;
  double (*expected)(int i, int k);  // value at scalar point (i,k)
};

// f(i,k) = i + 10k and p(k) = 100k with fac 2: every result is exact in float.
double f_at(int i, int k) { return i + 10.0 * k; }
// The profile term fac p(k) as the writer should add it: 400 at k = 2, 600 at k = 3.
double fp(int k) { return 2.0 * 100.0 * k; }

class ModeFill : public DataFile, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeFill, EachModeWritesItsInterpolationOverTheInteriorEvenAfterAnotherField) {
  const ModeCase& c = GetParam();
  const int nx = 6, nz = 5;
  Field2D& field = s.temporary.tmp;
  Profile& prof = s.base.qinit;  // a profile nothing else reads here
  for (int k = 1; k <= field.levels(); ++k) {
    prof[k] = 100.0f * static_cast<float>(k);
    for (int i = 1; i <= field.stride(); ++i) field(i, k) = static_cast<float>(f_at(i, k));
  }
  Field2D& big = s.blktr.pbyc;
  fill(big, 9999.0f);  // leaves the work grid full of 9999 before the field under test
  write_to_grads_dat(s, big, big.stride(), big.levels(), nx, nz, s.base.zeros, 0.0f, 0);
  write_to_grads_dat(s, field, field.stride(), field.levels(), nx, nz, prof, 2.0f, c.mode);

  auto recs = records();
  ASSERT_EQ(recs.size(), 2u * (nz - 2));
  for (int k = 2; k <= nz - 1; ++k) {
    const Record& r = recs[(nz - 2) + (k - 2)];
    ASSERT_EQ(r.size(), static_cast<std::size_t>(nx - 2));
    for (int i = 2; i <= nx - 1; ++i)
      EXPECT_EQ(r[i - 2], c.expected(i, k)) << "mode " << c.mode << " at " << i << "," << k;
  }
}

// At (2,2), where f = 22 and fac p = 400, mode 0 gives 422, mode 1 averages with f(3,2) = 23 to
// 422.5, mode 2 averages 422 with 632 from the level above to 527, and mode 3 does both, 527.5.
// Test names use the index because a minus sign from mode -1 is not allowed in them; that case
// becomes mode_5.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeFill,
    ::testing::Values(ModeCase{0, [](int i, int k) { return f_at(i, k) + fp(k); }},
                      ModeCase{1, [](int i, int k) { return 0.5 * (f_at(i, k) + f_at(i + 1, k)) + fp(k); }},
                      ModeCase{
                          2, [](int i, int k) { return 0.5 * ((f_at(i, k) + fp(k)) + (f_at(i, k + 1) + fp(k + 1))); }},
                      ModeCase{3,
                               [](int i, int k) {
                                 // The profile term does not depend on i, so it is added after the
                                 // x average and takes part only in the average over k.
                                 return 0.5 * (0.5 * (f_at(i, k) + f_at(i + 1, k)) + fp(k) +
                                               0.5 * (f_at(i, k + 1) + f_at(i + 1, k + 1)) + fp(k + 1));
                               }},
                      ModeCase{4, [](int, int) { return 0.0; }}, ModeCase{-1, [](int, int) { return 0.0; }}),
    [](const auto& info) { return "mode_" + std::to_string(info.index); });

TEST_F(DataFile, NoModeReadsBeyondTheActiveGrid) {
  // Mode 1 would need column nx+1 for t(nx,k) and mode 2 level nz+1 for
  // t(i,nz); neither is computed, so NaN there never reaches the file.
  const int nx = 7, nz = 6;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Field2D& field = s.temporary.tmp;
  fill(field, nan);
  Profile& prof = s.base.qinit;  // a profile nothing else reads here
  for (int k = 1; k <= prof.size(); ++k) prof[k] = k <= nz ? 1.0f : nan;
  for (int k = 1; k <= nz; ++k)
    for (int i = 1; i <= nx; ++i) field(i, k) = 1.0f;
  for (int mode = 0; mode <= 3; ++mode)
    write_to_grads_dat(s, field, field.stride(), field.levels(), nx, nz, prof, 1.0f, mode);
  auto recs = records();
  ASSERT_EQ(recs.size(), 4u * (nz - 2));
  for (const Record& r : recs) {
    for (float v : r) EXPECT_EQ(v, 2.0f);
  }
}

struct GridCase {
  // The last two members are the expected shape: records per field, nz - 2, and values per record,
  // nx - 2 but not below zero.
  int nx, nz;
  std::size_t records, values;
};

class RecordShape : public DataFile, public ::testing::WithParamInterface<GridCase> {};

TEST_P(RecordShape, OneRecordPerInteriorLevelOfOneValuePerInteriorColumn) {
  const GridCase& c = GetParam();
  f.grid(c.nx, c.nz);
  fill(s.temporary.tmp, 1.5f);
  write_to_grads_dat(s, s.temporary.tmp, s.temporary.tmp.stride(), s.temporary.tmp.levels(), c.nx, c.nz, s.base.zeros,
                     0.0f, 0);
  const std::string b = bytes();
  bool framed = false;
  auto recs = test::split_records(b, &framed);
  ASSERT_TRUE(framed);
  ASSERT_EQ(recs.size(), c.records);
  for (const Record& r : recs) {
    ASSERT_EQ(r.size(), c.values);
    for (float v : r) EXPECT_EQ(v, 1.5f);
  }
  EXPECT_EQ(b.size(), c.records * (4 * c.values + 8));
  // A grid without interior columns writes empty records: 8 zero bytes each.
  if (c.values == 0) {
    EXPECT_EQ(b, std::string(8 * c.records, '\0'));
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, RecordShape,
                         ::testing::Values(GridCase{3, 5, 3, 1},          // one value per record
                                           GridCase{6, 3, 1, 4},          // one record per field
                                           GridCase{2, 4, 2, 0},          // no interior column
                                           GridCase{503, 122, 120, 501},  // the old capacity: L = 2004
                                           GridCase{2050, 258, 256, 2048}),
                         [](const auto& info) {
                           return "Grid" + std::to_string(info.param.nx) + "x" + std::to_string(info.param.nz);
                         });

// ---- prepare_grads --------------------------------------------------------

struct Switches {
  int ivflag, ipressure, istrfcn, ihsrc, iseabreeze;
  // Expected field count: 8 are always written, ivflag, istrfcn, ihsrc and iseabreeze add one each
  // and ipressure adds nine, which makes 21 with all switches at 1.
  int nvars;
};

// Every source a uniform marker, so each field is recognised by its value.
struct OutputTime : DataFile, ::testing::WithParamInterface<Switches> {
  static constexpr int nx = 5, nz = 4;
  float c = 0.0f;  // rou 0.01 cp tinit, the mb factor

  void set_markers(const Switches& w) {
    f.grid(nx, nz);
    s.vwind.ivflag = w.ivflag;
    s.blktr.ipressure = w.ipressure;
    s.strfcn_case.istrfcn = w.istrfcn;
    s.heatsrc_case.ihsrc = w.ihsrc;
    s.seabreeze_case.iseabreeze = w.iseabreeze;
    for (int k = 1; k <= nz; ++k) {
      s.base.uinit[k] = 2.0f;
      s.base.tinit[k] = 300.0f;
      s.base.pib[k] = 0.5f;
      s.base.rou[k] = 1.0f;
    }
    c = 1.0f * 0.01f * s.constants.cp * 300.0f;
    fill(s.uwind.u_now, 3.0f);
    fill(s.vwind.v_now, 5.0f);
    fill(s.wwind.w_now, 7.0f);
    fill(s.ptemp.th_now, 11.0f);
    fill(s.piprt.pi_now, 0.25f);
    fill(s.blktr.pbyc, 2.0f);
    fill(s.blktr.pdyn, 3.0f);
    fill(s.blktr.ptot, 4.0f);
    fill(s.accel.dudtd, 13.0f);
    fill(s.accel.dudtb, 14.0f);
    fill(s.accel.dudtt, 15.0f);
    fill(s.accel.dwdtd, 16.0f);
    fill(s.accel.dwdtb, 17.0f);
    fill(s.accel.dwdtt, 18.0f);
    fill(s.strfcn_case.str, 4.0f);
    s.strfcn_case.s_fac = 0.5f;
    fill(s.heatsrc_case.hsrc, 6.0f);
    s.heatsrc_case.h_fac = 1.5f;
    fill(s.seabreeze_case.sb_hsrc, 10.0f);
    s.seabreeze_case.sb_fac = -0.5f;
  }

  // The fields of one output time in file order, by their marker values.
  std::vector<float> expected_fields(const Switches& w) const {
    // The wind marker is 3 and the base wind 2, so the perturbation up is 1.
    std::vector<float> v = {3.0f, 1.0f};                                            // u, up
    if (w.ivflag == 1) v.push_back(5.0f);                                           // v
    for (float x : {7.0f, 311.0f, 11.0f, 0.75f, 0.25f, c * 0.25f}) v.push_back(x);  // w .. ppmb
    if (w.ipressure == 1)
      for (float x : {2.0f * c, 3.0f * c, 4.0f * c, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f, 18.0f}) v.push_back(x);
    // Tests for exactly 1, as for the other switches; the case with every switch at 2 expects just
    // the eight fixed fields.
    if (w.istrfcn == 1) v.push_back(2.0f);
    if (w.ihsrc == 1) v.push_back(9.0f);
    if (w.iseabreeze == 1) v.push_back(-5.0f);
    return v;
  }
};

TEST_P(OutputTime, HoldsExactlyTheFieldsOfTheSwitchesInTableOrder) {
  const Switches& w = GetParam();
  set_markers(w);
  ASSERT_NEAR(c, 3012.0f, 0.01f);  // rho cp theta for rho = 1, theta = 300 K, in mb per unit of pi
  prepare_grads(s);
  EXPECT_EQ(s.grads.nvars, w.nvars);
  const auto expected = expected_fields(w);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(w.nvars));
  auto recs = records();
  ASSERT_EQ(recs.size(), expected.size() * (nz - 2));
  for (std::size_t n = 0; n < recs.size(); ++n) {
    ASSERT_EQ(recs[n].size(), static_cast<std::size_t>(nx - 2));
    // Each field fills nz - 2 = 2 consecutive records, so integer division turns record n into its
    // field: records 0 and 1 are field 0, records 2 and 3 field 1. The comparison tolerates a few
    // units in the last place because the products may be rounded in another order.
    for (float v : recs[n]) EXPECT_FLOAT_EQ(v, expected[n / (nz - 2)]) << "field " << n / (nz - 2) + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(SwitchSets, OutputTime,
                         ::testing::Values(Switches{0, 0, 0, 0, 0, 8}, Switches{1, 0, 0, 0, 1, 10},  // default run
                                           Switches{0, 1, 0, 0, 0, 17}, Switches{0, 0, 1, 0, 0, 9},
                                           Switches{0, 0, 0, 1, 0, 9}, Switches{1, 1, 1, 1, 1, 21},
                                           Switches{2, 2, 2, 2, 2, 8}),  // only 1 switches a field on
                         [](const auto& info) {
                           const Switches& w = info.param;
                           return "Switches" + std::to_string(w.ivflag) + std::to_string(w.ipressure) +
                                  std::to_string(w.istrfcn) + std::to_string(w.ihsrc) + std::to_string(w.iseabreeze);
                         });

TEST_F(DataFile, DecomposedPressuresAreConvertedToMillibarsInPlaceLevelByLevel) {
  const int nx = 4, nz = 5;
  f.grid(nx, nz);
  s.blktr.ipressure = 1;
  for (int k = 1; k <= nz; ++k) {
    s.base.rou[k] = 1.25f - 0.125f * static_cast<float>(k);
    s.base.tinit[k] = 290.0f + 4.0f * static_cast<float>(k);
  }
  fill(s.piprt.pi_now, -0.002f);
  fill(s.blktr.pbyc, 0.001f);
  fill(s.blktr.pdyn, -0.003f);
  fill(s.blktr.ptot, 0.0005f);
  prepare_grads(s);
  auto recs = records();
  ASSERT_EQ(recs.size(), 17u * (nz - 2));
  for (int k = 1; k <= nz; ++k) {
    const float c = s.base.rou[k] * 0.01f * s.constants.cp * s.base.tinit[k];
    for (int i = 1; i <= nx; ++i) {
      EXPECT_EQ(s.blktr.pbyc(i, k), 0.001f * c);
      EXPECT_EQ(s.blktr.pdyn(i, k), -0.003f * c);
      EXPECT_EQ(s.blktr.ptot(i, k), 0.0005f * c);
    }
    if (k < 2 || k > nz - 1) continue;
    // ppmb is field 8 (no v), pbyc 9, ptot 11: what is written is what stays.
    EXPECT_EQ(recs[7 * (nz - 2) + (k - 2)][0], s.base.rou[k] * 0.01f * s.constants.cp * s.base.tinit[k] * -0.002f);
    EXPECT_EQ(recs[8 * (nz - 2) + (k - 2)][0], s.blktr.pbyc(2, k));
    EXPECT_EQ(recs[10 * (nz - 2) + (k - 2)][1], s.blktr.ptot(3, k));
  }
}

TEST_F(DataFile, WindEqualToTheBaseStateGivesZeroPerturbationAndTheBaseWind) {
  const int nx = 6, nz = 6;
  f.grid(nx, nz);
  for (int k = 1; k <= nz; ++k) s.base.uinit[k] = 0.75f * static_cast<float>(k) - 3.1f;
  for (int k = 1; k <= nz; ++k)
    for (int i = 1; i <= nx; ++i) s.uwind.u_now(i, k) = s.base.uinit[k];
  prepare_grads(s);
  auto recs = records();
  for (int k = 2; k <= nz - 1; ++k) {
    for (float u : recs[k - 2]) EXPECT_EQ(u, s.base.uinit[k]);
    for (float up : recs[(nz - 2) + (k - 2)]) EXPECT_EQ(up, 0.0f);
  }
}

TEST_F(DataFile, EachCallAppendsOneOutputTimeAndCountsItOnTheConsole) {
  const int nx = 5, nz = 4;
  f.grid(nx, nz);
  fill(s.ptemp.th_now, 0.5f);
  s.grads.nwrite = 0;
  prepare_grads(s);
  EXPECT_EQ(s.grads.nwrite, 1);
  prepare_grads(s);
  EXPECT_EQ(s.grads.nwrite, 2);
  EXPECT_EQ(f.take_output(), "  done writing grads write number  1\r\n  done writing grads write number  2\r\n");
  // The second time follows the first directly: two identical halves.
  const std::string b = bytes();
  // Eight fields of 2 levels, each record 4 x 3 + 8 = 20 bytes, make 320 bytes per output time and
  // 640 for the file.
  const std::size_t one_time = 8u * (nz - 2) * (4 * (nx - 2) + 8);
  ASSERT_EQ(b.size(), 2 * one_time);
  EXPECT_EQ(b.substr(0, one_time), b.substr(one_time));
}

}  // namespace
}  // namespace kosa
