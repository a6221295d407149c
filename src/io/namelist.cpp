// The namelist reader: group search, assignments, values and diagnostics.
#include "io/namelist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace kosa::io {

namespace {

// The one message for every malformed substring of a character variable
// (a second substring, a missing colon or parenthesis, a bare sign), word for
// word as users and their scripts see it.
constexpr const char* kBadSubstring = "Syntax error in substring specification";

constexpr int kEnd = -1;      // end of the input
constexpr int kLineEnd = -2;  // a line feed (a carriage return right before it is dropped)
constexpr std::size_t kMaxName = 63;

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_name_char(int c) { return is_letter(c) || is_digit(c) || c == '_' || c == '$'; }
// ASCII only: bytes above 127 are no letters, whatever the locale says.
char to_lower(int c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); }
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == kLineEnd; }
bool is_separator(int c) { return is_blank(c) || c == ',' || c == '/' || c == kEnd; }

// Counts, positions and exponents are clamped to this: far beyond anything
// that changes a result, far from integer overflow on input of any length.
constexpr std::int64_t kClamp = std::int64_t{1} << 50;
std::int64_t clamped(std::int64_t v) { return std::clamp(v, -kClamp, kClamp); }
std::int64_t times_ten_plus(std::int64_t v, int c) { return std::min(v * 10 + (c - '0'), kClamp); }

[[noreturn]] void value_error(const char* message) { throw NamelistError(message); }
[[noreturn]] void bad_real() { value_error("Bad real number in item 1 of list input"); }

// The significant digits of a decimal number: value = 0.d1 d2 d3 ... x 10^exponent,
// d1 not zero.  Past the first kKept digits only "some are not zero" counts
// (a sticky 1): no rounding boundary between two floats has more than 112
// significant digits, so the rounding comes out as for all digits.
struct Significand {
  static constexpr int kKept = 128;
  char digits[kKept];
  int kept = 0;
  bool sticky = false;
  std::int64_t exponent = 0;

  void add(int d, bool after_point) {
    if (kept == 0 && d == '0') {  // a leading zero only moves the point
      if (after_point) exponent = clamped(exponent - 1);
      return;
    }
    if (!after_point) exponent = clamped(exponent + 1);
    if (kept < kKept) {
      digits[kept++] = static_cast<char>(d);
    } else if (d != '0') {
      sticky = true;
    }
  }

  // The magnitude times 10^scale, correctly rounded to single precision.
  float magnitude(std::int64_t scale) const {
    if (kept == 0) return 0.0f;
    // Beyond +-100000 every value is far out of range either way.
    const std::int64_t e = std::clamp<std::int64_t>(exponent + scale, -100000, 100000);
    char text[kKept + 32];
    char* p = text;
    *p++ = '0';
    *p++ = '.';
    std::memcpy(p, digits, kept);
    p += kept;
    if (sticky) *p++ = '1';
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, e).ptr;
    float value = 0.0f;
    const auto r = std::from_chars(text, p, value);
    // from_chars leaves the value alone when it rounds to infinity or to zero.
    if (r.ec == std::errc::result_out_of_range) return e > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    return value;
  }
};

void check_repeat_count(std::int64_t r) {
  if (r == 0) value_error("Zero repeat count in item 1 of list input");
  if (r > 200000000) value_error("Repeat count overflow in item 1 of list input");
}

}  // namespace

// A run of decimal digits at the start of a value, digested three ways at
// once because only what follows tells how it is meant: as a count or integer
// (clamped), as the digits of a real, and as text (its first characters).
struct NamelistReader::DigitRun {
  bool any = false;
  std::int64_t value = 0;
  Significand significand;
  std::string text;
};

// ---- characters -------------------------------------------------------------

int NamelistReader::peek() {
  if (!have_lookahead_) {
    have_lookahead_ = true;
    lookahead_ = kEnd;
    if (in_ == nullptr || at_end_) return lookahead_;
    using traits = std::streambuf::traits_type;
    const auto b = in_->sbumpc();
    if (traits::eq_int_type(b, traits::eof())) {
      at_end_ = true;  // never ask a terminal twice
    } else if (b == '\n') {
      lookahead_ = kLineEnd;
    } else if (b == '\r' && traits::eq_int_type(in_->sgetc(), traits::to_int_type('\n'))) {
      in_->sbumpc();
      lookahead_ = kLineEnd;
    } else {
      lookahead_ = traits::to_int_type(traits::to_char_type(b));  // 0..255
    }
  }
  return lookahead_;
}

int NamelistReader::get() {
  const int c = peek();
  have_lookahead_ = false;
  if (c == kLineEnd) {
    line_ = std::min(line_ + 1, kClamp);
    context_size_ = 0;
  } else if (c != kEnd) {
    if (context_size_ == context_.size()) {  // keep the newest 39 and go on
      std::memmove(context_.data(), context_.data() + 20, context_.size() - 20);
      context_size_ -= 20;
    }
    // A NUL would cut the diagnostic short wherever it is passed on as C text.
    context_[context_size_++] = c == 0 ? ' ' : static_cast<char>(c);
  }
  return c;
}

void NamelistReader::skip_blanks() {
  while (is_blank(peek())) get();
}

void NamelistReader::skip_rest_of_line() {
  for (int c = get(); c != kLineEnd && c != kEnd; c = get()) {
  }
}

void NamelistReader::skip_blanks_and_comments() {
  for (;;) {
    const int c = peek();
    if (is_blank(c)) {
      get();
    } else if (c == '!') {
      skip_rest_of_line();
    } else {
      return;
    }
  }
}

void NamelistReader::name_error(std::string_view message) const {
  std::string block = "In line " + std::to_string(line_) + " of namelist " + std::string(group_) + ":\n";
  block += message;
  block += '\n';
  block.append(context_.data(), context_size_);
  block += '\n';
  block.append(context_size_ > 0 ? context_size_ - 1 : 0, ' ');
  block += '^';
  throw NamelistError(block);
}

// ---- the group --------------------------------------------------------------

bool NamelistReader::find_group(std::string_view group) {
  for (;;) {
    const int c = get();
    if (c == kEnd) return false;
    if (c == '!') {
      skip_rest_of_line();
      continue;
    }
    if (c != '&' && c != '$') continue;
    std::size_t matched = 0;
    while (matched < group.size()) {
      const int d = get();  // a mismatching character is passed over with the rest
      if (d < 0 || to_lower(d) != group[matched]) break;
      ++matched;
    }
    if (matched < group.size()) continue;
    line_ = 1;
    const int d = get();
    if (d == ' ' || d == '\t' || d == '\r' || d == kLineEnd || d == ',') return true;
  }
}

std::string NamelistReader::read_name() {
  const int first = get();
  if (!is_letter(first)) name_error("Bad name");
  std::string name(1, to_lower(first));
  while (is_name_char(peek())) {
    const int c = get();
    if (name.size() == kMaxName) name_error("Name too long");
    name += to_lower(c);
  }
  return name;
}

NamelistReader::Substring NamelistReader::read_substring(std::int64_t length) {
  get();  // "("
  auto bound = [this](std::int64_t omitted) {
    while (peek() == ' ' || peek() == '\t') get();
    bool negative = false, sign = false, any = false;
    if (peek() == '+' || peek() == '-') {
      sign = true;
      negative = get() == '-';
    }
    std::int64_t v = 0;
    while (is_digit(peek())) {
      any = true;
      v = times_ten_plus(v, get());
    }
    while (peek() == ' ' || peek() == '\t') get();
    if (!any && sign) name_error(kBadSubstring);
    return !any ? omitted : (negative ? -v : v);
  };
  Substring part;
  part.start = bound(1);
  if (get() != ':') name_error(kBadSubstring);
  part.end = bound(length);
  if (get() != ')') name_error(kBadSubstring);
  if (part.start < 1 || part.start > length) name_error("Substring start out of range");
  if (part.end < 1 || part.end > length) name_error("Substring end out of range");
  return part;
}

GroupOutcome NamelistReader::read_group(std::string_view group, std::span<const NamelistVariable> variables) {
  group_ = group;
  context_size_ = 0;
  if (!find_group(group)) return GroupOutcome::end_of_input;
  bool assigned = false;
  for (;;) {
    skip_blanks_and_comments();
    int c = peek();
    if (c == '/' || c == '&' || c == '$') {  // "/", "&end", "$end" or the next header
      get();
      skip_rest_of_line();
      return GroupOutcome::read;
    }
    if (c == kEnd) return assigned ? GroupOutcome::read : GroupOutcome::end_of_input;

    const std::string name = read_name();
    const auto found =
        std::find_if(variables.begin(), variables.end(), [&](const NamelistVariable& v) { return v.name == name; });
    if (found == variables.end()) name_error("Namelist variable '" + name + "' not found");
    std::string* const* text = std::get_if<std::string*>(&found->target);
    const auto length = text != nullptr ? static_cast<std::int64_t>((*text)->size()) : 0;
    Substring part{1, length};
    skip_blanks_and_comments();
    if (text != nullptr && peek() == '(') {
      part = read_substring(length);
      skip_blanks_and_comments();
      if (peek() == '(') {
        get();
        name_error(kBadSubstring);
      }
    }
    c = peek();
    if (c == kEnd) return GroupOutcome::end_of_input;
    if (c != '=') {
      get();
      name_error("Expected '=' sign in namelist");
    }
    get();
    skip_blanks();  // comments are not skipped here: "!" would be the value
    if (peek() == kEnd) return GroupOutcome::end_of_input;
    if (!is_separator(peek())) {  // a value that is empty is null
      std::visit(
          [&](auto* target) {
            if constexpr (std::is_same_v<decltype(target), std::string*>) {
              read_character(*target, part);
            } else if constexpr (std::is_same_v<decltype(target), int*>) {
              read_integer(*target);
            } else {
              read_real(*target);
            }
          },
          found->target);
    }
    assigned = true;

    skip_blanks();
    c = peek();
    if (c == ',') {
      get();
      skip_blanks();
    } else if (c == '/') {
      get();
      skip_rest_of_line();
      return GroupOutcome::read;
    } else if (c == '!') {
      skip_rest_of_line();
    }
  }
}

// ---- values -----------------------------------------------------------------

void NamelistReader::read_digit_run(DigitRun& run, std::size_t text_limit) {
  while (is_digit(peek())) {
    const int d = get();
    run.any = true;
    run.value = times_ten_plus(run.value, d);
    run.significand.add(d, false);
    if (run.text.size() < text_limit) run.text += static_cast<char>(d);
  }
}

bool NamelistReader::start_value(DigitRun& run, std::size_t text_limit) {
  read_digit_run(run, text_limit);
  if (!run.any || peek() != '*') return true;
  get();
  check_repeat_count(run.value);
  if (is_separator(peek())) return false;
  run = DigitRun{};
  read_digit_run(run, text_limit);
  return true;
}

bool NamelistReader::read_integer(int& target) {
  DigitRun run;
  if (!start_value(run, 0)) return false;
  bool negative = false;
  if (!run.any && (peek() == '+' || peek() == '-')) {
    negative = get() == '-';
    read_digit_run(run, 0);
  }
  if (!run.any || !is_separator(peek())) value_error("Bad integer for item 1 in list input");
  if (run.value > std::numeric_limits<int>::max()) value_error("Integer overflow while reading item 1");
  const int magnitude = static_cast<int>(run.value);
  target = negative ? -magnitude : magnitude;
  return true;
}

bool NamelistReader::read_real(float& target) {
  DigitRun run;
  if (!start_value(run, 0)) return false;
  bool negative = false;
  if (!run.any) {
    if (peek() == '+' || peek() == '-') negative = get() == '-';
    const int c = peek();
    if (c == 'i' || c == 'I' || c == 'n' || c == 'N') {
      target = read_real_word(negative);
      return true;
    }
    read_digit_run(run, 0);
  }
  bool any_digit = run.any;
  if (peek() == '.') {
    get();
    while (is_digit(peek())) {
      run.significand.add(get(), true);
      any_digit = true;
    }
  }
  if (!any_digit) bad_real();
  // The exponent: a letter with an optional sign, or a sign alone (1.5+3).
  bool has_exponent = false, exponent_negative = false;
  int c = peek();
  if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
    get();
    has_exponent = true;
    c = peek();
  }
  if (c == '+' || c == '-') {
    exponent_negative = get() == '-';
    has_exponent = true;
  }
  std::int64_t scale = 0;
  if (has_exponent) {
    if (!is_digit(peek())) bad_real();
    while (is_digit(peek())) scale = times_ten_plus(scale, get());
  }
  if (!is_separator(peek())) bad_real();
  const float magnitude = run.significand.magnitude(exponent_negative ? -scale : scale);
  target = negative ? -magnitude : magnitude;
  return true;
}

float NamelistReader::read_real_word(bool negative) {
  const bool infinity = peek() == 'i' || peek() == 'I';
  char word[9];
  std::size_t n = 0;
  while (!is_separator(peek())) {
    const int c = get();
    if (n < sizeof word) word[n] = to_lower(c);
    n = std::min(n + 1, sizeof word + 1);
  }
  const std::string_view w(word, std::min(n, sizeof word));  // longer words never match
  if (infinity) {
    if (w != "inf" && w != "infinity") value_error("Bad infinity in item 1 of list input");
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  if (w != "nan") value_error("Bad not-a-number in item 1 of list input");
  return std::copysign(std::numeric_limits<float>::quiet_NaN(), negative ? -1.0f : 1.0f);
}

void NamelistReader::read_quoted(std::string& text, std::size_t limit, int delimiter) {
  for (;;) {
    const int c = get();
    if (c == kEnd) return;
    if (c == kLineEnd) continue;  // the string goes on with the next line
    if (c == delimiter) {
      if (peek() != delimiter) return;
      get();  // a doubled delimiter stands for one
    }
    if (text.size() < limit) text += static_cast<char>(c);
  }
}

bool NamelistReader::read_character(std::string& target, Substring part) {
  const std::size_t width = part.end >= part.start ? static_cast<std::size_t>(part.end - part.start + 1) : 0;
  DigitRun run;
  if (!start_value(run, width)) return false;
  std::string text = std::move(run.text);
  const int c = peek();
  if (!run.any && (c == '\'' || c == '"')) {
    get();
    read_quoted(text, width, c);
  } else {
    // Unquoted: a letter starts no text but the next name; anything else is
    // text up to the next separator.
    if (!run.any && is_letter(c)) return false;
    while (!is_separator(peek())) {
      const int d = get();
      if (text.size() < width) text += static_cast<char>(d);
    }
  }
  text.resize(width, ' ');
  if (width > 0) target.replace(static_cast<std::size_t>(part.start - 1), width, text);
  return true;
}

}  // namespace kosa::io
