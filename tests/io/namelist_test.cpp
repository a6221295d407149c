// The namelist reader: group search, values, outcomes, diagnostics, bounded memory.
#include "io/namelist.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

namespace kosa::io {
namespace {

// Feeds short texts to NamelistReader and checks three things: the outcome it returns, the
// variables it stores into, and the exact wording of the NamelistError it throws. Most tests go
// through read_grid_run, which builds a fresh reader over one string, while read_two keeps a
// single reader for two groups because the search position carries over. Vars starts with marker
// values, so a variable that was left alone can be told from one that was assigned. The last part
// streams 20 million characters through a generated buffer and watches the heap, to show that the
// reader does not store a long line.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

// A test name from a case's input: its index, then the input's letters and
// digits with every other run of characters as one underscore, cut at 40.
template <class Case>
std::string named_by_input(const testing::TestParamInfo<Case>& info) {
  // The index keeps names unique even when two inputs reduce to the same letters. For example, "nx
  // = 3*" at index 7 becomes i7_nx_3.
  std::string name = "i" + std::to_string(info.index) + "_";
  bool gap = false;
  for (const char c : std::string(info.param.input)) {
    if (name.size() >= 40) break;
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (word) {
      // The prefix already ends in an underscore, so an input that starts with a symbol, such as
      // "&grid_run", must not add a second one.
      if (gap && name.back() != '_') name += '_';
      name += c;
    }
    gap = !word;
  }
  while (name.back() == '_') name.pop_back();
  // An input without letters or digits leaves just the index, as in i18 for an empty text at index
  // 18.
  return name;
}

// The variables of the tests, set to markers that no input below produces.
struct Vars {
  int nx = -7, nz = -7, ianelastic = -7;
  float dx = -7.0f;
  // Filled to the full 80 characters, because the length of the string is the length of the
  // character variable: values are cut or padded to it.
  std::string casename = std::string("testcase") + std::string(72, ' ');
  // The entries point into this object, so the list must not be used after the Vars it came from
  // is gone.
  std::vector<NamelistVariable> grid_run() { return {{"nx", &nx}, {"nz", &nz}, {"dx", &dx}, {"casename", &casename}}; }
  std::vector<NamelistVariable> framework() { return {{"ianelastic", &ianelastic}}; }
};

// The reader is new on each call, so lines count from 1 and the search starts at the beginning of
// the text.
GroupOutcome read_grid_run(const std::string& text, Vars& v) {
  std::istringstream in(text);
  NamelistReader reader(in);
  return reader.read_group("grid_run", v.grid_run());
}

// The diagnostic of the first group of `text`, or "" when there is none.
std::string diagnostic(const std::string& text) {
  // The values read are thrown away with this local. An empty result means only that nothing was
  // thrown; it does not tell a group that was read from one that was not found.
  Vars v;
  try {
    read_grid_run(text, v);
  } catch (const NamelistError& e) {
    return e.what();
  }
  return "";
}

// Takes at most 80 characters; a longer text would make the unsigned subtraction wrap round to a
// huge length.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// ---- values -------------------------------------------------------------------

struct IntegerCase {
  const char* input;
  int nx;
};

class IntegerValue : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerValue, IsStoredOrLeftAsItWas) {
  Vars v;
  // The closing slash stands on a line of its own, so an input that ends early, such as "nx =",
  // meets a line end before the slash. A null value still counts as a group that was read.
  ASSERT_EQ(read_grid_run(std::string("&grid_run\n") + GetParam().input + "\n/\n", v), GroupOutcome::read);
  EXPECT_EQ(v.nx, GetParam().nx);
}

// The limits sit next to their faults in ValueFaults: magnitudes up to 2147483647 are accepted
// with either sign, and repeat counts up to 200000000. A repeat such as 2*101 stores 101 once in a
// scalar. When a name occurs twice, the later value wins.
INSTANTIATE_TEST_SUITE_P(Namelist, IntegerValue,
                         testing::Values(IntegerCase{"nx = 201", 201}, IntegerCase{"NX=+7", 7},
                                         IntegerCase{"nx = 007", 7}, IntegerCase{"nx = -2147483647", -2147483647},
                                         IntegerCase{"nx = 2147483647", 2147483647}, IntegerCase{"nx = 2*101", 101},
                                         IntegerCase{"nx = 200000000*-3", -3},
                                         IntegerCase{"nx = 3*", -7},  // a repeat count alone is null
                                         IntegerCase{"nx = ,", -7},   // null before a comma
                                         IntegerCase{"nx =", -7},     // null before the slash of the next line
                                         IntegerCase{"nx\n\n =\n\n 5", 5}, IntegerCase{"nx = 3, nx = 4", 4},
                                         IntegerCase{"nx = 1 ! a remark", 1}, IntegerCase{"nx = 1\t\r\n", 1}),
                         named_by_input<IntegerCase>);

struct RealCase {
  const char* input;
  float dx;
};

class RealValue : public testing::TestWithParam<RealCase> {};

TEST_P(RealValue, IsCorrectlyRoundedToSinglePrecision) {
  Vars v;
  ASSERT_EQ(read_grid_run(std::string("&grid_run dx = ") + GetParam().input + " /", v), GroupOutcome::read);
  // Bits, so that -0 and +0 differ.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(v.dx), std::bit_cast<std::uint32_t>(GetParam().dx)) << v.dx;
}

// An exponent needs no letter when it has a sign: 1.5+3 is 1500. With a letter, e and d mean the
// same, so 15d-1 is 1.5. Exponents too large for an int still have to end in infinity or zero. The
// tie next to 1 is 1 + 2^-24, and the tie at the top is 2^128 - 2^103.
INSTANTIATE_TEST_SUITE_P(
    Namelist, RealValue,
    testing::Values(RealCase{"3", 3.0f}, RealCase{"5.", 5.0f}, RealCase{".5", 0.5f}, RealCase{"-2.5", -2.5f},
                    RealCase{"+2.5", 2.5f}, RealCase{"0.1", 0.1f}, RealCase{"9.8", 9.8f},
                    RealCase{"0.000175", 0.000175f}, RealCase{"1.5+3", 1500.0f}, RealCase{"1.5-3", 0.0015f},
                    RealCase{"1.5e3", 1500.0f}, RealCase{"1.5E+3", 1500.0f}, RealCase{"15d-1", 1.5f},
                    RealCase{"1.5D-3", 0.0015f}, RealCase{"2*3.5", 3.5f}, RealCase{"-0", -0.0f},
                    RealCase{"-0.0e7", -0.0f},
                    // Range ends: overflow to infinity, underflow to zero keeping the sign.
                    RealCase{"1e39", kInf}, RealCase{"-1e39", -kInf}, RealCase{"1e-50", 0.0f},
                    RealCase{"-1e-50", -0.0f}, RealCase{"1e2147483648", kInf},
                    RealCase{"1e-99999999999999999999", 0.0f},
                    RealCase{"1.4e-45", std::numeric_limits<float>::denorm_min()}, RealCase{"3.4028235e38", kMax},
                    // Halfway between the largest float and 2^128: one below stays, the tie goes to even (infinity).
                    RealCase{"340282356779733661637539395458142568447", kMax},
                    RealCase{"340282356779733661637539395458142568448", kInf},
                    // Halfway between 1 and the next float: the tie goes to even, anything above rounds up.
                    RealCase{"1.000000059604644775390625", 1.0f},
                    RealCase{"1.0000000596046447753906250000000000000000000000000000000000001", 1.00000012f},
                    RealCase{"Inf", kInf}, RealCase{"-infinity", -kInf}, RealCase{"+INFINITY", kInf}),
    named_by_input<RealCase>);

// Kept out of the RealCase table because NaN has many bit patterns and equals nothing, itself
// included; only isnan can check it.
TEST(Namelist, NotANumberIsReadInAnyLetterCase) {
  for (const char* text : {"nan", "NaN", "-NAN", "+nan"}) {
    Vars v;
    read_grid_run(std::string("&grid_run dx = ") + text + " /", v);
    EXPECT_TRUE(std::isnan(v.dx)) << text;
  }
}

// The sticky digit and the bounded significand: thousands of digits convert
// as exactly as a few.
TEST(Namelist, ThousandsOfDigitsStillRoundCorrectly) {
  // 5000 extra digits lie far beyond the precision of any built-in floating type. In the fourth
  // case the digit 1 stands at decimal place 5001, so the exponent 5011 brings the value back to
  // 10^10.
  const std::string zeros(5000, '0');
  const struct {
    // A string and not a C pointer, since the texts are put together at run time.
    std::string text;
    float dx;
  } cases[] = {
      {"1.000000059604644775390625" + zeros, 1.0f},                   // the exact tie
      {"1.000000059604644775390625" + zeros + "1", 1.00000012f},      // just above it
      {"1.000000059604644775390624" + std::string(5000, '9'), 1.0f},  // just below it
      {"0." + zeros + "1e5011", 1e10f},
      {"1" + zeros + "e-5000", 1.0f},
      {"1" + zeros, kInf},
  };
  // The closing blank and slash matter here: the number must end at a separator, not at the end of
  // the input.
  for (const auto& c : cases) {
    Vars v;
    read_grid_run("&grid_run dx = " + c.text + " /", v);
    // Only the first 40 characters go into the failure message, to keep it readable.
    EXPECT_EQ(v.dx, c.dx) << c.text.substr(0, 40);
  }
}

struct CharacterCase {
  const char* input;
  std::string casename;  // before padding to 80
};

class CharacterValue : public testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterValue, IsStoredLeftJustifiedAndPadded) {
  Vars v;
  // Even a null value or an empty substring such as (4:3) ends in a normal read; it just leaves
  // the variable as it was.
  ASSERT_EQ(read_grid_run(std::string("&grid_run ") + GetParam().input + " /", v), GroupOutcome::read);
  EXPECT_EQ(v.casename, padded(GetParam().casename));
}

// Substring bounds count from 1 and include both ends. In "testcase", (3:4) covers "st", so 'XY'
// gives "teXYcase", and 'XYZ' is cut to the same two characters. With (5:) the range runs to
// position 80, so 'x' also blanks out the rest of "case". Unquoted text is accepted when it starts
// with a digit, as 123abc does.
INSTANTIATE_TEST_SUITE_P(
    Namelist, CharacterValue,
    testing::Values(CharacterCase{"casename = 'run1'", "run1"}, CharacterCase{"casename = \"my run\"", "my run"},
                    CharacterCase{"casename = 'it''s'", "it's"}, CharacterCase{"casename = \"a\"\"b'c\"", "a\"b'c"},
                    CharacterCase{"casename = 'a,b/c!d'", "a,b/c!d"},
                    CharacterCase{"casename = 'ab\ncd'", "abcd"},  // a line end inside is dropped
                    CharacterCase{"casename = 'ab\r\ncd'", "abcd"}, CharacterCase{"casename = 2*'ab'", "ab"},
                    CharacterCase{"casename = 123abc", "123abc"}, CharacterCase{"casename = ''", ""},
                    CharacterCase{"casename = ,", "testcase"}, CharacterCase{"casename(3:4) = 'XY'", "teXYcase"},
                    CharacterCase{"casename (3 : 4)='XYZ'", "teXYcase"}, CharacterCase{"casename(5:) = 'x'", "testx"},
                    CharacterCase{"casename(:2) = 'ab'", "abstcase"},
                    CharacterCase{"casename(4:3) = 'zz'", "testcase"}),
    named_by_input<CharacterCase>);

TEST(Namelist, LongStringIsCutToTheVariablesLength) {
  Vars v;
  read_grid_run("&grid_run casename = '" + std::string(100, 'x') + "' /", v);
  EXPECT_EQ(v.casename, std::string(80, 'x'));
}

TEST(Namelist, StringEndsAtTheEndOfTheInput) {
  Vars v;
  // Neither the closing quote nor the slash is there, yet the characters read so far are stored
  // and the group counts as read.
  EXPECT_EQ(read_grid_run("&grid_run casename = 'abc", v), GroupOutcome::read);
  EXPECT_EQ(v.casename, padded("abc"));
}

// ---- groups and outcomes ------------------------------------------------------

struct GroupCase {
  const char* input;
  GroupOutcome outcome;
  int nx;
};

class GroupSearch : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupSearch, FindsTheGroupAndEndsItWhereTheSyntaxSays) {
  Vars v;
  EXPECT_EQ(read_grid_run(GetParam().input, v), GetParam().outcome);
  // Checked for both outcomes, because end_of_input does not mean that nothing was stored: "nx =
  // 1, nz" ends that way after nx has become 1.
  EXPECT_EQ(v.nx, GetParam().nx);
}

constexpr auto kRead = GroupOutcome::read;
constexpr auto kEnd = GroupOutcome::end_of_input;

// Where the input stops decides the outcome. After a complete value, as in "nx = 5", the group
// counts as read even without a slash; after a bare name, an equals sign or the header alone it is
// end_of_input. While searching, a header may follow other text on its line, but not an
// exclamation mark, and a longer name such as grid_runx does not match.
INSTANTIATE_TEST_SUITE_P(
    Namelist, GroupSearch,
    testing::Values(GroupCase{"&GRID_RUN nx=201, NZ = 100 /", kRead, 201}, GroupCase{"$grid_run nx=1 $end", kRead, 1},
                    GroupCase{"&grid_run nx=1 &end", kRead, 1}, GroupCase{"&Grid_Run\r\n nx = 1 /", kRead, 1},
                    GroupCase{"&grid_run,nx=3/", kRead, 3}, GroupCase{"&grid_run\tnx=3/", kRead, 3},
                    GroupCase{"&grid_run /", kRead, -7},
                    GroupCase{"&grid_run/", kEnd, -7},  // no blank after the name: no header
                    GroupCase{"&grid_runx nx=1 /\n&grid_run nx=2 /", kRead, 2},
                    GroupCase{"! &grid_run nx=1 /\n&grid_run nx=2 /", kRead, 2},
                    GroupCase{"&other nx=1 / text &grid_run\nnx=2 /", kRead, 2},
                    GroupCase{"&grid_run nx = 1 / nx = 2", kRead, 1},  // the rest of the closing line is never read
                    GroupCase{"&grid_run nx = 5", kRead, 5}, GroupCase{"&grid_run nx = 5 ! no line feed", kRead, 5},
                    GroupCase{"&grid_run nx = 5,", kRead, 5}, GroupCase{"&grid_run", kEnd, -7},
                    GroupCase{"&grid_run\n", kEnd, -7}, GroupCase{"&grid_run nx", kEnd, -7},
                    GroupCase{"&grid_run nx =\n", kEnd, -7}, GroupCase{"&grid_run nx = 1, nz", kEnd, 1},
                    GroupCase{"", kEnd, -7}, GroupCase{"grid_run nx = 1 /", kEnd, -7}),
    named_by_input<GroupCase>);

// Reads the groups grid_run and framework one after the other.
std::pair<GroupOutcome, GroupOutcome> read_two(const std::string& text, Vars& v) {
  std::istringstream in(text);
  NamelistReader reader(in);
  // Stored first so that the two reads happen in this order; the second search starts where the
  // first one stopped.
  const auto first = reader.read_group("grid_run", v.grid_run());
  return {first, reader.read_group("framework", v.framework())};
}

// Closing a group uses up the rest of its line. That is why a second group on the same line is
// lost, and also one whose header served to close the first. Searching does not go back either: in
// the out-of-order row, framework has already been passed while grid_run was sought.
TEST(Namelist, EachGroupIsSoughtFromTheLineAfterThePreviousOne) {
  const struct {
    const char* input;
    GroupOutcome framework;
    int ianelastic;
  } cases[] = {
      {"&grid_run nx=1 /\n&framework ianelastic=1 /\n", kRead, 1},
      {"&grid_run / &framework ianelastic=1 /\n", kEnd, -7},        // two groups on one line
      {"&grid_run nx=1\n&framework ianelastic=1 /\n", kEnd, -7},    // closed by the next header
      {"&framework ianelastic=1 /\n&grid_run nx=1 /\n", kEnd, -7},  // out of order
      {"&grid_run nx=1 /\n\n! &framework ianelastic=2 /\n&framework ianelastic=1\n", kRead, 1},
  };
  for (const auto& c : cases) {
    Vars v;
    const auto outcomes = read_two(c.input, v);
    // The first group is read in each row, so a difference in the second outcome comes from where
    // the search resumes.
    EXPECT_EQ(outcomes.first, kRead) << c.input;
    EXPECT_EQ(outcomes.second, c.framework) << c.input;
    EXPECT_EQ(v.ianelastic, c.ianelastic) << c.input;
  }
}

TEST(Namelist, UnquotedTextStartingWithALetterIsReadAsTheNextName) {
  Vars v;
  // The text nx is followed by an equals sign, so casename gets a null value and keeps its marker
  // while nx is assigned. Without that sign the same rule produces a fault, as with "casename =
  // run1 /" in NameFaults.
  EXPECT_EQ(read_grid_run("&grid_run casename = nx = 4 /", v), kRead);
  EXPECT_EQ(v.casename, padded("testcase"));
  EXPECT_EQ(v.nx, 4);
}

// ---- faults -------------------------------------------------------------------

struct FaultCase {
  // Held as strings because some rows are built from repeated characters.
  std::string input;
  std::string diagnostic;
};

class Fault : public testing::TestWithParam<FaultCase> {};

TEST_P(Fault, GivesItsDiagnosticWordForWord) { EXPECT_EQ(diagnostic(GetParam().input), GetParam().diagnostic); }

// Name faults span four lines: the line number and group, the message, the text of the current
// line as far as it was read, and a caret under its last character. The message gives the name in
// lower case, while the text keeps the case of the input, as DX2 shows. Blank lines count towards
// the line number, and a substring on an integer is refused at its opening parenthesis.
INSTANTIATE_TEST_SUITE_P(
    NameFaults, Fault,
    testing::Values(
        FaultCase{"&grid_run\n dz2 = 5 /",
                  "In line 2 of namelist grid_run:\nNamelist variable 'dz2' not found\n dz2\n   ^"},
        FaultCase{"&grid_run DX2=5",
                  "In line 1 of namelist grid_run:\nNamelist variable 'dx2' not found\n&grid_run DX2\n            ^"},
        FaultCase{"&grid_run casename = run1 /",
                  "In line 1 of namelist grid_run:\nNamelist variable 'run1' not found\n&grid_run casename = run1\n"
                  "                        ^"},
        FaultCase{"&grid_run 5=3", "In line 1 of namelist grid_run:\nBad name\n&grid_run 5\n          ^"},
        FaultCase{"&grid_run nx=1,,nz=2",
                  "In line 1 of namelist grid_run:\nBad name\n&grid_run nx=1,,\n               ^"},
        // The 65 characters read exceed 59: the oldest 20 are gone.
        FaultCase{"&grid_run\r\n\r\n " + std::string(64, 'a') + " = 1",
                  "In line 3 of namelist grid_run:\nName too long\n" + std::string(45, 'a') + "\n" +
                      std::string(44, ' ') + "^"},
        FaultCase{"&grid_run nx 5",
                  "In line 1 of namelist grid_run:\nExpected '=' sign in namelist\n&grid_run nx 5\n"
                  "             ^"},
        FaultCase{"&grid_run\nnx(1:2) = 3", "In line 2 of namelist grid_run:\nExpected '=' sign in namelist\nnx(\n  ^"},
        FaultCase{"&grid_run\ncasename(0:3) = 'a'",
                  "In line 2 of namelist grid_run:\nSubstring start out of range\ncasename(0:3)\n            ^"},
        FaultCase{"&grid_run\ncasename(2:81) = 'a'",
                  "In line 2 of namelist grid_run:\nSubstring end out of range\ncasename(2:81)\n             ^"},
        FaultCase{"&grid_run\ncasename(1:2)(1:2) = 'a'",
                  "In line 2 of namelist grid_run:\nSyntax error in substring specification\ncasename(1:2)(\n"
                  "             ^"},
        FaultCase{"&grid_run\ncasename(1;2) = 'a'",
                  "In line 2 of namelist grid_run:\nSyntax error in substring specification\ncasename(1;\n"
                  "          ^"}),
    named_by_input<FaultCase>);

// Value faults are a single line with no line number and no context. A remark needs a blank in
// front of it: "nx = 1 ! a remark" is fine, but in "500.!remark" the exclamation mark is taken as
// part of the number. Words such as nanx and infinityy must match in full, and each kind has its
// own message.
INSTANTIATE_TEST_SUITE_P(
    ValueFaults, Fault,
    testing::Values(FaultCase{"&grid_run nx = 1.0 /", "Bad integer for item 1 in list input"},
                    FaultCase{"&grid_run nx = 1e3 /", "Bad integer for item 1 in list input"},
                    FaultCase{"&grid_run nx = - /", "Bad integer for item 1 in list input"},
                    FaultCase{"&grid_run nx = !1 /", "Bad integer for item 1 in list input"},
                    FaultCase{"&grid_run nx = 2*3*4 /", "Bad integer for item 1 in list input"},
                    FaultCase{"&grid_run nx = 2147483648 /", "Integer overflow while reading item 1"},
                    FaultCase{"&grid_run nx = -2147483648 /", "Integer overflow while reading item 1"},
                    FaultCase{"&grid_run nx = 0*5 /", "Zero repeat count in item 1 of list input"},
                    FaultCase{"&grid_run nx = 200000001*5 /", "Repeat count overflow in item 1 of list input"},
                    FaultCase{"&grid_run dx = 1.5e /", "Bad real number in item 1 of list input"},
                    FaultCase{"&grid_run dx = 1.5+ /", "Bad real number in item 1 of list input"},
                    FaultCase{"&grid_run dx = 1..2 /", "Bad real number in item 1 of list input"},
                    FaultCase{"&grid_run dx = . /", "Bad real number in item 1 of list input"},
                    FaultCase{"&grid_run dx = abc /", "Bad real number in item 1 of list input"},
                    FaultCase{"&grid_run dx = 500.!remark\n/", "Bad real number in item 1 of list input"},
                    FaultCase{"&grid_run dx = infinit /", "Bad infinity in item 1 of list input"},
                    FaultCase{"&grid_run dx = infinityy /", "Bad infinity in item 1 of list input"},
                    FaultCase{"&grid_run dx = nanx /", "Bad not-a-number in item 1 of list input"}),
    named_by_input<FaultCase>);

// Past 59 characters the context loses its oldest 20, as often as needed:
// after 70 characters it holds the last 50, after 99 the last 59, after 100 the last 40.
TEST(Namelist, ContextOfALongLineDropsItsOldestTwentyAtATime) {
  // The lengths sit on both sides of the steps: 59 is kept whole, 60 drops to 40, 99 goes through
  // 79 to 59, and 100 goes through 80 and 60 to 40.
  for (const std::size_t length : {59u, 60u, 70u, 99u, 100u, 140u}) {
    std::string line = "&grid_run";
    // Leaves room for the four characters added next, so that the line is exactly as long as asked
    // and the fault falls on its last character.
    line.resize(length - 4, ' ');
    line += "nx 1";  // the "1" is read and found where "=" should be
    std::size_t kept = length;
    while (kept > 59) kept -= 20;
    // The caret stands under the last character kept, hence kept - 1 blanks before it.
    EXPECT_EQ(diagnostic(line + "\n"), "In line 1 of namelist grid_run:\nExpected '=' sign in namelist\n" +
                                           line.substr(length - kept) + "\n" + std::string(kept - 1, ' ') + "^")
        << length;
  }
}

TEST(Namelist, FaultAfterAValidPrefixStillEndsTheRead) {
  // Both assignments on the first line are valid, and the bad value on the second still raises the
  // fault. The message carries no line number, so it does not tell where in the group the read
  // stopped.
  EXPECT_EQ(diagnostic("&grid_run nx = 1, nz = 2\n  dx = x\n nx = 3 /"), "Bad real number in item 1 of list input");
}

TEST(Namelist, AnyByteSequenceEndsInAnOutcomeOrADiagnostic) {
  // Bytes above 127, NUL and control characters are no letters and no blanks.
  const std::string inputs[] = {std::string("&grid_run \0 = 1", 15), "&grid_run \xc3\xa9t\xc3\xa9 = 1",
                                std::string("&grid_run casename = '\0\xff' /", 27), "&grid_run \x01",
                                "&\xff\xfe\n&grid_run\n/"};
  // Either way of ending is accepted, but an exception of another type would escape this catch and
  // fail the test. The explicit lengths 15 and 27 above are needed because a plain C string would
  // stop at the NUL.
  for (const auto& input : inputs) {
    Vars v;
    try {
      read_grid_run(input, v);
    } catch (const NamelistError& e) {
      EXPECT_NE(std::string(e.what()), "");
    }
  }
  // A NUL shows as a blank, so that the diagnostic survives as C text.
  EXPECT_EQ(diagnostic(std::string("&grid_run \0 = 1", 15)),
            "In line 1 of namelist grid_run:\nBad name\n&grid_run  \n          ^");
}

// ---- bounded memory -------------------------------------------------------------

// Serves a prefix, `count` copies of one character and a suffix, a chunk at a
// time, and notes the largest heap in use each time the reader wants more.
class GeneratedInput : public std::streambuf {
 public:
  GeneratedInput(std::string prefix, char fill, std::size_t count, std::string suffix)
      : prefix_(std::move(prefix)), suffix_(std::move(suffix)), fill_(fill), count_(count) {}
  std::size_t heap_peak = 0;

 protected:
  // Called by the stream when the current chunk is used up, about 4900 times for 20 million
  // characters. Position served_ runs over the prefix, the fill and the suffix as if they were one
  // string, so the long text never exists in memory.
  int_type underflow() override {
    const auto info = mallinfo2();
    // Large blocks may be mapped separately and are then counted only in hblkhd, so both figures
    // are needed to notice a big buffer. The sample is taken on entry, while the reader still
    // holds whatever it has kept of the input.
    heap_peak = std::max(heap_peak, info.uordblks + info.hblkhd);
    std::size_t n = 0;
    while (n < sizeof chunk_ && served_ < prefix_.size() + count_ + suffix_.size()) {
      const std::size_t at = served_++;
      chunk_[n++] = at < prefix_.size()            ? prefix_[at]
                    : at < prefix_.size() + count_ ? fill_
                                                   : suffix_[at - prefix_.size() - count_];
    }
    // The same buffer is filled again on each call, so the input itself adds no heap as it is
    // read.
    setg(chunk_, chunk_, chunk_ + n);
    // Going through to_int_type keeps a byte of 255 from being mistaken for the end of the input.
    return n == 0 ? traits_type::eof() : traits_type::to_int_type(chunk_[0]);
  }

 private:
  std::string prefix_, suffix_;
  char fill_;
  std::size_t count_, served_ = 0;
  char chunk_[4096];
};

TEST(Namelist, MultiMegabyteLineKeepsTheHeapFlat) {
  // In the first case the digit 1 stands at decimal place 20000001, so the exponent 20000011 gives
  // 10^10; a right answer needs all the zeros counted even though they are not kept.
  constexpr std::size_t kLength = 20'000'000;
  struct {
    GeneratedInput input;
    int nx;
    float dx;
  } cases[] = {
      {{"&grid_run dx = 0.", '0', kLength, "1e20000011 /\n"}, -7, 1e10f},          // one value of 20 million digits
      {{"&grid_run ! ", 'x', kLength, "\n nx = 5, dx = 2 /\n"}, 5, 2.0f},          // a comment line
      {{"&grid_run casename = '", 'y', kLength, "' nx = 6 dx = 3 /\n"}, 6, 3.0f},  // a long string
  };
  for (auto& c : cases) {
    // Measured for each case after the inputs exist, so their own strings belong to the baseline
    // and not to the growth.
    const auto before = mallinfo2();
    std::istream in(&c.input);
    NamelistReader reader(in);
    Vars v;
    ASSERT_EQ(reader.read_group("grid_run", v.grid_run()), kRead);
    EXPECT_EQ(v.nx, c.nx);
    EXPECT_EQ(v.dx, c.dx);
    // Allows 100 kB of growth, which is 200 times less than the 20 MB line; a reader that stored
    // the line, the number or the quoted string in full would go well past it.
    EXPECT_LT(c.input.heap_peak, before.uordblks + before.hblkhd + 100'000);
  }
}

}  // namespace
}  // namespace kosa::io
