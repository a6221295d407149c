/*
 * Appends JSON strings and numbers to the caller's text without clearing it. A string is checked
 * as a whole first, because that one verdict decides whether its bytes from 0x80 up are copied or
 * escaped. Numbers are formatted in a stack buffer.
 */
#include "io/json_text.h"

#include <charconv>
#include <cmath>

namespace kosa::io {

namespace {

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    // The smallest code point that needs this many bytes; a lower result is an overlong form, such
    // as C0 80 for 0.
    unsigned min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(extra) >= text.size()) return false;
    // Keeps the lead byte's payload bits: C3 A9 starts with 3, then (3 << 6) | 0x29 gives 0xE9.
    unsigned code = c & (0x3F >> extra);
    for (int n = 1; n <= extra; ++n) {
      const auto d = static_cast<unsigned char>(text[i + n]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

void append_escape(std::string& out, unsigned code) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u00";
  out += hex[(code >> 4) & 0xF];
  out += hex[code & 0xF];
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  const bool utf8 = valid_utf8(text);
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && !utf8)) {
      append_escape(out, c);
    } else {
      out += ch;
    }
  }
  out += '"';
}

void append_json_number(std::string& out, float x) {
  if (std::isnan(x)) {
    out += "\"NaN\"";
    return;
  }
  if (std::isinf(x)) {
    out += x > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    return;
  }
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
  out.append(buffer, end);
  // A real always reads as one: 300 is written 300.0.
  if (std::string_view(buffer, static_cast<std::size_t>(end - buffer)).find_first_of(".e") == std::string_view::npos) {
    // 1e+20 already shows an exponent and stays as it is; -0 becomes -0.0.
    out += ".0";
  }
}

void append_json_number(std::string& out, int v) {
  // The longest 32-bit value, -2147483648, takes 11 characters, so ec needs no check.
  char buffer[16];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, end);
}

}  // namespace kosa::io
