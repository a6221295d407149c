// Namelist reader: one named group of variables per call, from a text stream.
//
// A worked example.  Reading group experiment (casename, character) and then
// group grid_run (nx, integer; dx, dz, dt, real) from
//
//     &experiment  casename = 'my run' /   the rest of a closing line is never read
//     $GRID_RUN                            ! header: & or $, any letter case
//        nx = 2*201,  dx = 5.e2            ! r*value: the value, once
//        dz = , dt = 1.5+1 /               dz is null; 1.5+1 has no exponent letter
//
// stores casename = "my run" padded with blanks, nx = 201, dx = 500 and
// dt = 15; dz keeps what it held before the call.
//
// The syntax, as this reader accepts it:
//   - Lines end at a line feed; a carriage return right before it is dropped.
//     A line end counts as a blank, so assignments may span lines and share
//     them.  "!" starts a comment to the end of its line, except where a value
//     is expected right after "=".
//   - A call starts at the beginning of the line after the one on which the
//     previous call stopped.  It passes over everything up to "&" or "$"
//     followed by the group name (letter case ignored) and then a blank, tab,
//     carriage return, line end or comma; so groups must come in the order
//     they are read, and "&framework/" is no header.
//   - Assignments are  name = value  or, for a character variable,
//     name(start:end) = value  (either bound may be left out).  Names start
//     with a letter, go on with letters, digits, "_" and "$", at most 63 of
//     them.  A comma may follow a value.
//   - The group ends at "/", "&" or "$" where a name could start (so "/",
//     "&end" and "$end" all close it) or at "/" after a value; the rest of
//     that line is not read.  At the end of the input it ends too, if it
//     holds an assignment.
//   - A value ends at a blank, tab, carriage return, line end, comma, "/" or
//     the end of the input, not at "!" (500.!x is no number); one that is
//     empty is null and leaves the variable as it was.  r*value gives the
//     value once; r* alone is null.
//   - integer: [sign] digits, within the 32-bit range.
//   - real: [sign] digits with at most one point, then an exponent letter
//     E, e, D or d with [sign] digits, or just sign and digits (1.5-3);
//     correctly rounded to single precision; Inf, Infinity, NaN in any case.
//   - character: 'text' or "text", a doubled delimiter standing for one, line
//     ends inside dropped, cut or blank-padded to the variable's length.  An
//     unquoted value that starts with a letter is null (its letters are read
//     as the next name); any other unquoted value is text up to a separator.
//
// Outcomes: a call returns read or end_of_input (the group is not found, or
// the input ends before its first assignment is complete, or after a name, or
// right after "=").  Every other fault throws NamelistError; for faults in
// names and in what follows them up to "=", its text is the block
//     In line <n> of namelist <group>:
//     <message>
//     <the last at most 59 characters read on the current line>
//     <a caret under the last character read>
// (line 1 is the header's line; a context that would exceed 59 characters
// first loses its oldest 20), for faults in values the message alone.
//
// Memory stays bounded whatever the input: the reader keeps the current
// line's context, one name and a bounded digest of the value being read.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace kosa::io {

// One variable of a group: its lower-case name and where the value is stored.
// A character variable has the fixed length of the string it points to.
struct NamelistVariable {
  std::string_view name;
  std::variant<int*, float*, std::string*> target;
};

// A fault that ends the run; what() is the diagnostic block, its lines
// separated by "\n", without a final line feed.
struct NamelistError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class GroupOutcome { read, end_of_input };

class NamelistReader {
 public:
  // Reads `in` from its current position; `in` must outlive the reader.
  explicit NamelistReader(std::istream& in) : in_(in.rdbuf()) {}

  // Reads group `group` (lower case) into `variables`; variables not assigned
  // keep their values.  Throws NamelistError.
  GroupOutcome read_group(std::string_view group, std::span<const NamelistVariable> variables);

 private:
  struct DigitRun;
  struct Substring {
    std::int64_t start, end;  // 1-based, inclusive
  };

  int peek();
  int get();
  void skip_blanks();
  void skip_blanks_and_comments();
  void skip_rest_of_line();
  [[noreturn]] void name_error(std::string_view message) const;

  bool find_group(std::string_view group);
  std::string read_name();
  Substring read_substring(std::int64_t length);

  // Each value reader returns false for a null value (the target untouched).
  void read_digit_run(DigitRun& run, std::size_t text_limit);
  bool start_value(DigitRun& run, std::size_t text_limit);
  bool read_integer(int& target);
  bool read_real(float& target);
  float read_real_word(bool negative);
  bool read_character(std::string& target, Substring part);
  void read_quoted(std::string& text, std::size_t limit, int delimiter);

  std::streambuf* in_;
  int lookahead_ = 0;
  bool have_lookahead_ = false;
  bool at_end_ = false;
  std::array<char, 59> context_{};  // the current line as read, at most its last 59 characters
  std::size_t context_size_ = 0;
  std::int64_t line_ = 0;  // line of the group, 1 for the header's line
  std::string_view group_;
};

}  // namespace kosa::io
