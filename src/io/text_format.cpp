// Renderers of free-form items and of the Iw, Fw.d, Ew.d and Aw field descriptors.
#include "io/text_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace kosa::io {

namespace {

// A finite magnitude as d1.d2...dn × 10^exp, trailing zeros removed.
struct Decimal {
  std::string digits;
  int exp = 0;
};

// Splits the output of std::to_chars(..., scientific[, precision]) for a
// non-negative value: "d.ddde+XX" or "de+XX".
Decimal split_scientific(std::string_view text) {
  Decimal dec;
  const std::size_t e_pos = text.find('e');
  for (std::size_t i = 0; i < e_pos; ++i) {
    if (text[i] != '.') dec.digits += text[i];
  }
  std::string_view exponent = text.substr(e_pos + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), dec.exp);
  return dec;
}

std::string scientific_text(const Decimal& dec) {
  std::string text = dec.digits.substr(0, 1);
  if (dec.digits.size() > 1) text += '.' + dec.digits.substr(1);
  return text + 'e' + std::to_string(dec.exp);
}

bool reads_back_as(const Decimal& dec, float ax) {
  const std::string text = scientific_text(dec);
  float back = 0.0f;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
  return r.ec == std::errc() && std::bit_cast<std::uint32_t>(back) == std::bit_cast<std::uint32_t>(ax);
}

// Whether ax equals, exactly, the digits of dec followed by one more digit 5:
// the point half way between dec and dec with its last digit one higher.
// Such a point has its lowest binary digit just below the last decimal place
// of that 5, which rules out almost every float cheaply.  The exact decimal
// expansion of a float has at most 112 significant digits, so 120 digits from
// std::to_chars (which is exact) show every one of them.
bool lies_half_way_above(float ax, const Decimal& dec) {
  const auto bits = std::bit_cast<std::uint32_t>(ax);
  const auto biased = static_cast<int>(bits >> 23);
  const std::uint32_t mantissa = biased == 0 ? bits : (bits & 0x7fffffu) | 0x800000u;
  const int lowest_bit = (biased == 0 ? -149 : biased - 150) + std::countr_zero(mantissa);
  const int last_place = dec.exp - static_cast<int>(dec.digits.size()) + 1;
  if (lowest_bit != last_place - 1) return false;

  char buf[160];
  const auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, 120);
  const Decimal exact = split_scientific(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  const std::size_t n = dec.digits.size();
  if (exact.exp != dec.exp || exact.digits.compare(0, n, dec.digits) != 0 || exact.digits[n] != '5') return false;
  return exact.digits.find_first_not_of('0', n + 1) == std::string::npos;
}

// The shortest digits that read back as ax; among those of that length the
// nearest, and on an exact tie the upper one.  std::to_chars gives shortest
// and nearest but settles a tie on the even digit, so a tie it settled
// downward is moved up here (its last digit is then even, so no carry).
Decimal shortest_digits(float ax) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific);
  Decimal dec = split_scientific(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  if (ax == 0.0f || (dec.digits.back() - '0') % 2 != 0 || !lies_half_way_above(ax, dec)) return dec;
  Decimal upper = dec;
  ++upper.digits.back();
  return reads_back_as(upper, ax) ? upper : dec;
}

std::string right_justified(const std::string& text, int w) {
  const auto width = static_cast<std::size_t>(w);
  if (text.size() > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

// Infinity and NaN in a numeric field.
std::string non_finite(float x, int w) {
  if (std::isnan(x)) return right_justified("NaN", w);
  return right_justified(x < 0.0f ? "-Inf" : "+Inf", w);
}

}  // namespace

std::string free_real(float x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0.0f ? "-Inf" : "+Inf";
  std::string text = std::signbit(x) ? "-" : "";
  const Decimal dec = shortest_digits(std::fabs(x));
  const std::string& d = dec.digits;
  const int n = static_cast<int>(d.size());
  const int e = dec.exp;
  if (e >= 0 && e <= 6) {
    if (e < n) return text + d.substr(0, e + 1) + '.' + d.substr(e + 1);
    return text + d + std::string(e - n + 1, '0') + '.';
  }
  if (e >= -6 && e <= -1) return text + "0." + std::string(-e - 1, '0') + d;
  return text + d.substr(0, 1) + '.' + d.substr(1) + 'E' + (e < 0 ? '-' : '+') + std::to_string(std::abs(e));
}

std::string free_int(int v) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string fmt_i(int v, int w) { return right_justified(free_int(v), w); }

std::string fmt_f(float x, int w, int d) {
  if (!std::isfinite(x)) return non_finite(x, w);
  // The largest float has 39 integer digits.
  std::string buf(48 + static_cast<std::size_t>(d > 0 ? d : 0), '\0');
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x), std::chars_format::fixed, d);
  std::string body(buf.data(), r.ptr);
  if (d == 0) body += '.';
  std::string text = (std::signbit(x) ? "-" : "") + body;
  const auto width = static_cast<std::size_t>(w);
  if (text.size() == width + 1 && body[0] == '0') text.erase(text.size() - body.size(), 1);
  return right_justified(text, w);
}

std::string fmt_e(float x, int w, int d) {
  if (!std::isfinite(x)) return non_finite(x, w);
  const float ax = std::fabs(x);
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, d - 1);
  const Decimal dec = split_scientific(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  // 0.d1d2... × 10^(exp+1); zero keeps the exponent 0.
  const int exponent = ax == 0.0f ? 0 : dec.exp + 1;
  const int magnitude = std::abs(exponent);
  std::string text = std::signbit(x) ? "-0." : "0.";
  text += dec.digits;
  text += exponent < 0 ? "E-" : "E+";
  text += static_cast<char>('0' + magnitude / 10);
  text += static_cast<char>('0' + magnitude % 10);
  const auto width = static_cast<std::size_t>(w);
  if (text.size() == width + 1) text.erase(std::signbit(x) ? 1 : 0, 1);
  return right_justified(text, w);
}

std::string fmt_a(std::string_view s, int w) {
  const auto width = static_cast<std::size_t>(w);
  if (s.size() >= width) return std::string(s.substr(0, width));
  return std::string(width - s.size(), ' ') + std::string(s);
}

}  // namespace kosa::io
