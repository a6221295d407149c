#include "io/text_format.h"

#include <charconv>

namespace kosa::io {

// Placeholder renderers; the exact rules arrive with the text-layer work.
std::string free_real(float x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}
std::string free_int(int v) { return std::to_string(v); }
std::string fmt_i(int v, int w) {
  std::string t = std::to_string(v);
  return t.size() > static_cast<std::size_t>(w) ? std::string(w, '*') : std::string(w - t.size(), ' ') + t;
}
std::string fmt_f(float x, int w, int d) {
  char buf[128];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, d);
  std::string t(buf, r.ptr);
  return t.size() > static_cast<std::size_t>(w) ? std::string(w, '*') : std::string(w - t.size(), ' ') + t;
}
std::string fmt_e(float x, int w, int d) { return fmt_f(x, w, d); }
std::string fmt_a(std::string_view s, int w) {
  if (s.size() >= static_cast<std::size_t>(w)) return std::string(s.substr(0, w));
  return std::string(w - s.size(), ' ') + std::string(s);
}

}  // namespace kosa::io
