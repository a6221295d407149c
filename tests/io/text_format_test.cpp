// The renderers of free-form items and field descriptors, character for character.
#include "io/text_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace kosa::io {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct RealCase {
  float x;
  const char* text;
};

// Values from 1.E-6 up to but not including 1.E+7 are written without an exponent, others with one
// digit before the point and an exponent without leading zeros. The point stays even when no digit
// follows it, as in 2. and 1.E+10.
TEST(FreeReal, RendersTheShortestDigitsInTheLayoutOfTheirExponent) {
  const RealCase cases[] = {
      {0.0f, "0."},
      {-0.0f, "-0."},
      {2.0f, "2."},
      {12.5f, "12.5"},
      {3.1415927f, "3.1415927"},
      {300.0f, "300."},
      {7200.0f, "7200."},
      {96500.0f, "96500."},
      {1234567.0f, "1234567."},
      {12345678.0f, "1.2345678E+7"},
      {1.0e10f, "1.E+10"},
      {std::numeric_limits<float>::max(), "3.4028235E+38"},
      {0.5f, "0.5"},
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.33333334"},
      {9.8f, "9.8"},
      {0.005f, "0.005"},
      {0.000175f, "0.000175"},
      {1.0e-6f, "0.000001"},
      {1.0e-7f, "1.E-7"},
      {-0.25f, "-0.25"},
      {1.0e6f, "1000000."},
      {1.0e7f, "1.E+7"},
      {-1.5e-5f, "-0.000015"},
      {std::numeric_limits<float>::denorm_min(), "1.E-45"},
      {std::numeric_limits<float>::min(), "1.1754944E-38"},
  };
  for (const auto& c : cases) EXPECT_EQ(free_real(c.x), c.text) << c.text;
}

// Being shortest does not settle these. Floats just above 2^21 are 1/4 apart, so 2097152.2 and
// 2097152.3 both read back as 2097152.25 and each is 0.05 away; the upper one is taken, where
// rounding to even would give the lower.
TEST(FreeReal, ExactTieInTheLastDigitTakesTheUpperDigit) {
  const RealCase cases[] = {
      {2097152.25f, "2097152.3"},                // 2.0971522 and 2.0971523 are equally near
      {-2097152.25f, "-2097152.3"},              // the tie is settled on the magnitude
      {2097152.75f, "2097152.8"},                // upper is also the even digit here
      {1048576.25f, "1048576.3"},                // ulp 1/8: both neighbours still read back
      {262144.125f, "262144.13"},                // a tie two places after the point
      {std::ldexp(1.0f, -12), "0.00024414063"},  // a power of two, narrow below
  };
  for (const auto& c : cases) EXPECT_EQ(free_real(c.x), c.text) << c.text;
}

// Positive infinity carries its sign, while a NaN loses it.
TEST(FreeReal, InfinitiesAndNaNHaveTheirNames) {
  EXPECT_EQ(free_real(inf), "+Inf");
  EXPECT_EQ(free_real(-inf), "-Inf");
  EXPECT_EQ(free_real(nan), "NaN");
  EXPECT_EQ(free_real(-nan), "NaN");
}

// The rule written out plainly, on the exact expansion glibc's printf gives:
// for each length from 1, the nearest candidate (upper on a tie), else the
// other neighbour, as soon as one reads back as x.
std::string reference_digits(float x) {
  // 120 significant digits hold any float exactly, since the longest expansion, among the
  // subnormals, has 112. The cast to double changes no value.
  char exact[160];
  std::snprintf(exact, sizeof exact, "%.119e", static_cast<double>(x));
  // x has to be positive and finite: a minus sign would be collected as if it were a digit, and an
  // infinity has no 'e' to stop at.
  std::string all;
  for (const char* p = exact; *p != 'e'; ++p)
    if (*p != '.') all += *p;
  const int exp = std::atoi(std::strchr(exact, 'e') + 1);
  // Takes the digits as an integer and shifts the exponent to match: "12" with e = 3 becomes
  // "12e2", which is 1200. Text beyond the range of float, such as 4e38 tried for an x near
  // 3.4e38, leaves back at 0 and so counts as no match.
  auto reads_back = [&](const std::string& digits, int e) {
    const std::string text = digits + "e" + std::to_string(e - static_cast<int>(digits.size()) + 1);
    float back = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), back);
    return back == x;
  };
  auto trimmed = [](std::string d) {
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    return d;
  };
  // Nine significant digits are enough to tell any two floats apart, so a finite x finds its match
  // within the loop.
  for (std::size_t n = 1; n <= 9; ++n) {
    const std::string lower = all.substr(0, n);
    // upper is lower plus one unit in its last digit, with the carry done by hand: "129" turns its
    // 9 into 0 and raises the 2, giving "130". With "99" the carry runs off the front, leaving "1"
    // and an exponent one higher.
    std::string upper = lower;
    int upper_exp = exp;
    std::size_t i = n;
    while (i > 0 && upper[i - 1] == '9') upper[--i] = '0';
    if (i == 0) {
      upper.assign(1, '1');  // all nines: 10...0, trailing zeros dropped
      ++upper_exp;
    } else {
      ++upper[i - 1];
    }
    const std::string rest = all.substr(n);
    // The next digit alone decides: 5 or more means half a unit or above, and an exact half goes
    // to upper, which is the tie rule under test.
    const bool at_or_above_half = rest[0] >= '5';
    const std::string& near = at_or_above_half ? upper : lower;
    const std::string& far = at_or_above_half ? lower : upper;
    const int near_exp = at_or_above_half ? upper_exp : exp;
    const int far_exp = at_or_above_half ? exp : upper_exp;
    if (reads_back(near, near_exp)) return trimmed(near);
    // The farther candidate can still win at a power of two: floats below it lie closer together
    // than those above, so a near candidate on the low side may miss x while the one above reads
    // back.
    if (reads_back(far, far_exp)) return trimmed(far);
  }
  return "none";
}

// The significant digits of a free-form real, leading and trailing zeros removed.
std::string printed_digits(const std::string& text) {
  std::string d;
  for (char c : text.substr(0, text.find_first_of("eE")))
    if (c >= '0' && c <= '9') d += c;
  // For "0.005" the digits 0005 become 5. The min keeps one digit when all are zeros, where
  // find_first_not_of returns npos.
  d.erase(0, std::min(d.find_first_not_of('0'), d.size() - 1));
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  return d;
}

// Dense ties (2^21..: every x.25), a binade with ties two places after the
// point, every power of two with its neighbours (the reading interval is
// narrow below a power of two), and a stride over every positive float.
std::vector<float> sweep_floats() {
  std::vector<float> xs;
  // Consecutive bit patterns of positive floats are neighbouring values, so stride 1 visits every
  // float in a range.
  auto bits_range = [&](std::uint32_t first, std::uint32_t count, std::uint32_t stride) {
    for (std::uint32_t i = 0; i < count; ++i) xs.push_back(std::bit_cast<float>(first + i * stride));
  };
  bits_range(std::bit_cast<std::uint32_t>(2097152.0f), 1u << 15, 1);
  bits_range(std::bit_cast<std::uint32_t>(262144.0f), 1u << 14, 1);
  for (int e = -149; e <= 127; ++e) {
    // Starts two floats below the power of two and ends two above. The max holds the start at
    // pattern 1 for the two smallest powers, whose patterns 1 and 2 would otherwise wrap around or
    // give zero.
    bits_range(std::max(std::bit_cast<std::uint32_t>(std::ldexp(1.0f, e)), 3u) - 2, 5, 1);
  }
  // 0x7f7fffff is the largest finite float; the division rounds down, so the last step stays below
  // infinity.
  bits_range(1, 0x7f7fffffu / 31337u, 31337);
  return xs;
}

TEST(FreeReal, SweepAgreesWithShortestNearestUpperOnTieRule) {
  int ties_moved_up = 0;
  for (float x : sweep_floats()) {
    const std::string text = free_real(x);
    float back = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // Reading back covers the sign and the exponent, which printed_digits throws away; the next
    // check covers the choice of digits.
    ASSERT_EQ(back, x) << text;
    ASSERT_EQ(printed_digits(text), reference_digits(x)) << text;
    char even[32];
    *std::to_chars(even, even + sizeof even, x, std::chars_format::scientific).ptr = '\0';
    // to_chars also gives the shortest nearest digits but settles ties to even, so a difference
    // marks a tie where the upper digit is the odd one.
    if (printed_digits(text) != printed_digits(even)) ++ties_moved_up;
  }
  // The first range alone supplies enough: a quarter of its 32768 floats, 8192, end in .25, where
  // the even digit is 2 and the upper is 3.
  EXPECT_GT(ties_moved_up, 5000);  // the sweep reaches the cases that matter
}

TEST(FreeInt, PrintsItsDigitsWithoutFill) {
  EXPECT_EQ(free_int(0), "0");
  EXPECT_EQ(free_int(7), "7");
  EXPECT_EQ(free_int(-5), "-5");
  EXPECT_EQ(free_int(-42), "-42");
  // The smallest int has no positive counterpart, so negating it before printing would overflow.
  EXPECT_EQ(free_int(std::numeric_limits<int>::min()), "-2147483648");
}

// A blank goes in front of the record and between two neighbours unless both are text: "b" and "c"
// join to bc, while 1 is set off on both sides. Blanks inside the text are kept on top of that,
// and a record without items is empty, without even the first blank.
TEST(FreeForm, RecordStartsWithABlankAndOnlyTextAbutsText) {
  EXPECT_EQ(free_form(" time ", 300.0f, " thmax ", 0.5f, -0.25f, 12), "  time  300.  thmax  0.5 -0.25 12");
  EXPECT_EQ(free_form(" *** Plot interval recorded as 1 min in ", "control file"),
            "  *** Plot interval recorded as 1 min in control file");
  EXPECT_EQ(free_form(7), " 7");
  EXPECT_EQ(free_form("a", 1, "b", std::string("c"), 2.0f), " a 1 bc 2.");
  EXPECT_EQ(free_form(), "");
}

TEST(FreeForm, CharacterItemKeepsItsTrailingBlanks) {
  const std::string name = "testcase" + std::string(72, ' ');
  EXPECT_EQ(free_form(name, 1), " " + name + " 1");
}

// True if FreeForm accepts an item of type T through <<, which lets a refused type be checked at
// compile time without breaking the build.
template <class T>
concept Printable = requires(FreeForm f, T item) {
  f << item;
};
static_assert(Printable<int> && Printable<float> && Printable<const char*>);
static_assert(!Printable<double>, "double items would print digits the model does not compute");

struct IntCase {
  int v, w;
  const char* text;
};

// The sign takes a column, so -1234 just fits in 5 and -1 does not fit in 1. A number that is too
// wide fills the field with asterisks and is never cut.
TEST(FormattedInteger, RightJustifiesOrFillsWithAsterisks) {
  const IntCase cases[] = {
      {0, 1, "0"},         {10, 1, "*"},     {-1, 1, "*"},   {1000, 3, "***"},
      {-1234, 5, "-1234"}, {42, 5, "   42"}, {-7, 3, " -7"}, {std::numeric_limits<int>::min(), 11, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_i(c.v, c.w), c.text) << c.v << " I" << c.w;
}

// w is the width of the whole field, sign and point included, and d the number of digits after the
// point; the F and E tests share this type.
struct FieldCase {
  float x;
  int w, d;
  const char* text;
};

// Rounding starts from the exact binary value and sends ties to the even digit, unlike free_real,
// which takes the upper one: 0.125 gives 0.12 and 0.375 gives 0.38. The sign is that of x, so
// -0.0004 keeps it after rounding to zero.
TEST(FormattedFixed, RoundsExactlyAndSignsNegativeZero) {
  const FieldCase cases[] = {
      {-50.0f, 10, 5, " -50.00000"},
      {0.25f, 10, 3, "     0.250"},
      {-0.0004f, 10, 3, "    -0.000"},
      {-0.0f, 10, 3, "    -0.000"},
      {9.9996f, 10, 3, "    10.000"},  // the carry adds a digit in front
      {0.99996f, 5, 3, "1.000"},
      {1234567.0f, 10, 3, "**********"},
      {0.5f, 10, 5, "   0.50000"},
      {1.0f, 10, 5, "   1.00000"},
      {0.125f, 10, 3, "     0.125"},
      {20.375f, 10, 3, "    20.375"},
      {0.125f, 5, 2, " 0.12"},  // exact halves go to the even digit
      {0.375f, 5, 2, " 0.38"},
      {2.5f, 3, 0, " 2."},
      {1.5f, 3, 0, " 2."},
      {0.25f, 3, 0, " 0."},
      {0.1f, 20, 10, "        0.1000000015"},  // the float's own value, not 0.1
      {std::numeric_limits<float>::max(), 44, 3, " 340282346638528859811704183484516925440.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_f(c.x, c.w, c.d), c.text) << c.x << " F" << c.w << "." << c.d;
}

// 0.25 with d = 3 needs five columns, or four without the zero before the point; with three it
// becomes asterisks. A sign adds one to each. For 0.4 with w = 1 and d = 0, dropping the zero
// leaves the bare point.
TEST(FormattedFixed, LeadingZeroGoesOnlyWhenOneColumnShort) {
  const FieldCase cases[] = {
      {0.25f, 5, 3, "0.250"}, {0.25f, 4, 3, ".250"},    {0.25f, 3, 3, "***"}, {-0.25f, 5, 3, "-.250"},
      {-0.25f, 4, 3, "****"}, {0.99996f, 4, 3, "****"},  // rounds to 1.000: no leading 0 to drop
      {0.4f, 1, 0, "."},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_f(c.x, c.w, c.d), c.text) << c.x << " F" << c.w << "." << c.d;
}

// The mantissa lies between 0.1 and 1, so a carry to 1 is written as 0.1 with the exponent raised:
// 999999.94 is 0.99999994E+06 and prints as 0.100000E+07. Zero keeps the exponent +00.
TEST(FormattedExponent, RoundsExactlyAndRaisesTheExponentOnCarry) {
  const FieldCase cases[] = {
      {1234.5678f, 15, 6, "   0.123457E+04"},
      {1886.0f, 15, 6, "   0.188600E+04"},  // the solver's work size on the default grid
      {0.0f, 15, 6, "   0.000000E+00"},
      {-0.0f, 15, 6, "  -0.000000E+00"},
      {-0.001234567f, 15, 6, "  -0.123457E-02"},
      {0.99999994f, 15, 6, "   0.100000E+01"},
      {999999.94f, 15, 6, "   0.100000E+07"},
      {0.125f, 10, 2, "  0.12E+00"},
      {0.375f, 10, 2, "  0.38E+00"},
      {1.0f, 12, 6, "0.100000E+01"},
      {std::numeric_limits<float>::max(), 12, 6, "0.340282E+39"},
      {std::numeric_limits<float>::denorm_min(), 12, 6, "0.140130E-44"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_e(c.x, c.w, c.d), c.text) << c.x << " E" << c.w << "." << c.d;
}

// Six digits, the point, the leading zero and a four-column exponent make 12. At 11 the zero goes,
// at 10 the field is asterisks, and a minus sign moves both limits up by one.
TEST(FormattedExponent, LeadingZeroGoesOnlyWhenOneColumnWide) {
  const FieldCase cases[] = {
      {1234.5678f, 11, 6, ".123457E+04"},
      {-1234.5678f, 12, 6, "-.123457E+04"},
      {1234.5678f, 10, 6, "**********"},
      {-1234.5678f, 11, 6, "***********"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_e(c.x, c.w, c.d), c.text) << c.x << " E" << c.w << "." << c.d;
}

// The names ignore d and are never shortened: +Inf needs four columns and becomes asterisks in
// three, where NaN still fits.
TEST(FormattedReal, InfinityAndNaNAreRightJustifiedOrAsterisks) {
  const FieldCase fixed[] = {
      {inf, 10, 3, "      +Inf"}, {-inf, 10, 3, "      -Inf"}, {nan, 10, 3, "       NaN"},
      {inf, 3, 1, "***"},         {nan, 3, 1, "NaN"},          {nan, 2, 1, "**"},
  };
  for (const auto& c : fixed) {
    EXPECT_EQ(fmt_f(c.x, c.w, c.d), c.text) << "F" << c.w << "." << c.d;
    EXPECT_EQ(fmt_e(c.x, c.w, c.d), c.text) << "E" << c.w << "." << c.d;
  }
}

// glibc's printf rounds the exact value to nearest, ties to even: an
// independent reference for both real descriptors over a stride of floats.
TEST(FormattedReal, SweepAgreesWithExactPrintfRounding) {
  char ref[96];
  for (std::uint32_t bits = 1; bits < 0x7f800000u; bits += 104729) {
    for (float x : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
      std::snprintf(ref, sizeof ref, "%60.4f", static_cast<double>(x));
      ASSERT_EQ(fmt_f(x, 60, 4), ref);
      std::snprintf(ref, sizeof ref, "%.5e", static_cast<double>(x));
      const std::string r = ref;
      const std::size_t e = r.find('e');
      // printf writes 1.23457e+03 where E15.6 writes 0.123457E+04: the point moves one place left,
      // so the exponent goes up by one. This would be wrong for zero, whose exponent stays +00,
      // but the sweep starts at bit pattern 1.
      const int exp = std::atoi(r.c_str() + e + 1) + 1;
      char expected[32];
      // Rebuilds the text from the first digit and the five after the point; the indices move by
      // one when r begins with a minus sign.
      std::snprintf(expected, sizeof expected, "%s0.%c%sE%c%02d", x < 0.0f ? "-" : "", r[x < 0.0f ? 1 : 0],
                    r.substr(x < 0.0f ? 3 : 2, 5).c_str(), exp < 0 ? '-' : '+', std::abs(exp));
      ASSERT_EQ(fmt_e(x, 15, 6), std::string(15 - std::strlen(expected), ' ') + expected);
    }
  }
}

TEST(FormattedRecord, BlktriLineMatchesItsExample) {
  EXPECT_EQ(" blktri initial ier = " + fmt_i(0, 1) + " wa(1) is " + fmt_e(1234.5678f, 15, 6),
            " blktri initial ier = 0 wa(1) is    0.123457E+04");
}

// Text that is too long loses its right end instead of turning into asterisks as numbers do.
// Trailing blanks count as characters, so a blank-padded name of 80 is not shifted to the right in
// a field of 80.
TEST(FormattedCharacter, PadsOnTheLeftOrKeepsTheLeftmostColumns) {
  EXPECT_EQ(fmt_a("abc", 5), "  abc");
  EXPECT_EQ(fmt_a("abcdef", 4), "abcd");
  EXPECT_EQ(fmt_a(".ctl", 4), ".ctl");
  EXPECT_EQ(fmt_a("", 3), "   ");
  const std::string eighty = "testcase.dat" + std::string(68, ' ');
  EXPECT_EQ(fmt_a(eighty, 80), eighty);
}

}  // namespace
}  // namespace kosa::io
