// The momentum-source shape: its window, strict limits and printed lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "forcing/cases.h"
#include "io/text_format.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

struct Streamfcn : ::testing::Test {
  test::StateFixture f;
  ModelState& s = f.s;
  float pival = s.constants.pival;
  // The defaults as the configuration leaves them for istrfcn = 1.
  void SetUp() override {
    StrfcnCase& sf = s.strfcn_case;
    sf.istrfcn = 1;
    sf.s_ampl = 40.0f;
    sf.s_znaught = 6000.0f;
    sf.psik = 2.0f * pival / 40000.0f;
    sf.psim = 2.0f * pival / 18000.0f;
  }
  int count_lines(const std::string& out, const std::string& start) {
    int n = 0;
    for (std::size_t p = 0; (p = out.find("\r\n" + start, p)) != std::string::npos; ++p) ++n;
    return n + (out.rfind(start, 0) == 0 ? 1 : 0);
  }
};

TEST_F(Streamfcn, OneWavelengthCentredOrRepeatedAcrossTheDomain) {
  // 40 km wavelength on a 1 km grid: 40 u points lie strictly inside one wavelength.
  for (float repeat : {0.0f, 1.0f, 0.999f}) {
    s.strfcn_case.s_repeat = repeat;
    streamfcn(s);
    int columns = 0;
    const int k = 25;  // (k-1) dz = 6000 m: the centre height, cos = 1
    for (int i = 2; i <= s.dsize.nx - 1; ++i) {
      if (s.strfcn_case.str(i, k) != 0.0f) ++columns;
    }
    EXPECT_EQ(columns, repeat == 1.0f ? 99 : 40) << repeat;
  }
}

TEST_F(Streamfcn, ValuesFollowTheSineCosineShape) {
  streamfcn(s);
  const int ic = 51;
  for (int i : {ic - 19, ic - 5, ic, ic + 1, ic + 13, ic + 20}) {
    for (int k : {2, 15, 25, 43}) {
      const float argu1 = (static_cast<float>(i - ic) - 0.5f) * 1000.0f * s.strfcn_case.psik;
      const float argu2 = (static_cast<float>(k - 1) * 250.0f - 6000.0f) * s.strfcn_case.psim;
      const bool inside = std::fabs(argu2) < pival / 2.0f;
      EXPECT_EQ(s.strfcn_case.str(i, k), inside ? 40.0f * std::sin(argu1) * std::cos(argu2) : 0.0f) << i << " " << k;
    }
  }
  // Ghost points are not written.
  for (int k = 1; k <= s.dsize.nz; ++k) {
    EXPECT_EQ(s.strfcn_case.str(1, k), 0.0f);
    EXPECT_EQ(s.strfcn_case.str(s.dsize.nx, k), 0.0f);
  }
}

// Phases chosen so that grid points fall exactly on the limits.
struct LimitCase {
  const char* name;
  float s_repeat;
  float dx, psik;       // argu1 = (i - ic - 0.5) dx psik
  float dz, s_znaught;  // argu2 = ((k - 1) dz - s_znaught) psim
  bool psim_half_pi;    // psim = pi/2, else 0 (argu2 = 0 everywhere)
  int di, k;            // the point, as i - ic
  bool zero;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class StreamfcnLimits : public Streamfcn, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(StreamfcnLimits, PointOnALimitGetsNoSource) {
  const LimitCase c = GetParam();
  f.grid(41, 40, c.dx, c.dz);
  StrfcnCase& sf = s.strfcn_case;
  sf.s_repeat = c.s_repeat;
  sf.psik = c.psik;
  sf.s_znaught = c.s_znaught;
  sf.psim = c.psim_half_pi ? pival / 2.0f : 0.0f;
  for (int k = 1; k <= 40; ++k)
    for (int i = 1; i <= 41; ++i) sf.str(i, k) = 7.0f;  // every interior point must be written
  streamfcn(s);
  const float v = sf.str(21 + c.di, c.k);
  if (c.zero) {
    EXPECT_EQ(v, 0.0f);
  } else {
    EXPECT_NE(v, 0.0f);
    EXPECT_NE(v, 7.0f);
  }
}

// With dx = 2 and psik = pi the u points next to the centre sit at -pi and +pi,
// where sin is not exactly 0 in single precision: only the strict limit zeroes them.
// With dx = 2 and psik = 37, column offsets 14 and -13 sit at +999 and -999.
// With dz = 1, s_znaught = 10 and psim = pi/2, levels 10 and 12 sit at -pi/2 and +pi/2.
INSTANTIATE_TEST_SUITE_P(
    Phases, StreamfcnLimits,
    ::testing::Values(LimitCase{"minus_pi", 0.0f, 2.0f, 3.1415927f, 250.0f, 6000.0f, false, 0, 10, true},
                      LimitCase{"plus_pi", 0.0f, 2.0f, 3.1415927f, 250.0f, 6000.0f, false, 1, 10, true},
                      LimitCase{"plus_999", 1.0f, 2.0f, 37.0f, 250.0f, 6000.0f, false, 14, 10, true},
                      LimitCase{"minus_999", 1.0f, 2.0f, 37.0f, 250.0f, 6000.0f, false, -13, 10, true},
                      LimitCase{"inside_999", 1.0f, 2.0f, 37.0f, 250.0f, 6000.0f, false, 13, 10, false},
                      LimitCase{"inside_minus_999", 1.0f, 2.0f, 37.0f, 250.0f, 6000.0f, false, -12, 10, false},
                      LimitCase{"minus_half_pi", 1.0f, 1.0f, 0.01f, 1.0f, 10.0f, true, 3, 10, true},
                      LimitCase{"plus_half_pi", 1.0f, 1.0f, 0.01f, 1.0f, 10.0f, true, 3, 12, true},
                      LimitCase{"between", 1.0f, 1.0f, 0.01f, 1.0f, 10.0f, true, 3, 11, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Streamfcn, PrintsHeaderAndOneLinePerColumnInsideAtLevel28Only) {
  streamfcn(s);
  std::string expected = io::free_form(" s_ampl ", 40.0f) + "\r\n" +
                         io::free_form(" psik ", s.strfcn_case.psik, " psim ", s.strfcn_case.psim) + "\r\n" +
                         io::free_form(" argu1_left= ", -pival) + "\r\n" + io::free_form(" argu1_right= ", pival) +
                         "\r\n";
  for (int i = 2; i <= 100; ++i) {
    if (s.strfcn_case.str(i, 28) != 0.0f)
      expected += io::free_form(" i ", i, " str ", s.strfcn_case.str(i, 28)) + "\r\n";
  }
  const std::string out = f.take_output();
  EXPECT_EQ(out, expected);
  EXPECT_EQ(count_lines(out, "  i "), 40);

  f.grid(101, 28);  // level 28 is the top ghost level now
  streamfcn(s);
  EXPECT_EQ(count_lines(f.take_output(), "  i "), 0);
}

TEST_F(Streamfcn, RepeatingSourcePrintsItsWideLimits) {
  s.strfcn_case.s_repeat = 1.0f;
  streamfcn(s);
  const std::string out = f.take_output();
  EXPECT_NE(
      out.find(io::free_form(" argu1_left= ", -999.0f) + "\r\n" + io::free_form(" argu1_right= ", 999.0f) + "\r\n"),
      std::string::npos);
}

}  // namespace
}  // namespace kosa
