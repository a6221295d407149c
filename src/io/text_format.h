// Rendering of numbers and texts on console lines and in the control file.
//
// Free-form records ("list-directed" lines) begin with one blank and separate
// their items by one blank, except that two character items in a row abut.
// Formatted records are built by the caller from the field renderers below
// (Iw, Fw.d, Ew.d, Aw) and quoted text; they start with exactly what the
// format writes.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace kosa::io {

// Free-form real: the shortest digits that read back as x (the nearest of
// that length, an exact tie going to the upper digit), in fixed layout for
// decimal exponents -6..6, otherwise d.dddE+x; "+Inf", "-Inf", "NaN"; a set
// sign bit always shows, so negative zero gives -0.
std::string free_real(float x);
// Free-form integer: the digits, a minus sign when negative.
std::string free_int(int v);

// The field renderers take w >= 1 (and d >= 1 for Ew.d), as every format of
// the program does.  A number that does not fit is w asterisks, not an error;
// "+Inf", "-Inf" and "NaN" are right-justified like numbers.

// Iw: right-justified in w columns.
std::string fmt_i(int v, int w);
// Fw.d: the float's exact value rounded to d decimals (ties to even), a minus
// sign whenever the sign bit is set (-0.0004 in F10.3 is "    -0.000"), the
// leading "0" of a magnitude below 1 dropped only when the field is exactly
// one column too narrow for it.
std::string fmt_f(float x, int w, int d);
// Ew.d: 0.d1...dE+xx, the exact value rounded to d significant digits (ties
// to even, a carry raising the exponent), zero as 0.000000E+00; the leading
// "0" dropped when the text is exactly one column too wide.
std::string fmt_e(float x, int w, int d);
// Aw: right-justified behind blanks when shorter than w, its leftmost w
// characters when longer.  An in-memory A4 target is fmt_a(text, 4).
std::string fmt_a(std::string_view s, int w);

// Builds one free-form record from its items: int (integer item), float (real
// item), anything convertible to std::string_view (character item, at its
// full length).  double is refused so that nothing is printed in a precision
// the model does not compute in.
class FreeForm {
 public:
  FreeForm() : line_(&own_) {}
  // Builds into `buffer`, emptied first; its capacity is reused, so a record
  // built into a long-lived buffer allocates nothing once the buffer has grown.
  explicit FreeForm(std::string& buffer) : line_(&buffer) { buffer.clear(); }
  FreeForm(const FreeForm&) = delete;
  FreeForm& operator=(const FreeForm&) = delete;

  FreeForm& operator<<(int v) { return number(free_int(v)); }
  FreeForm& operator<<(float x) { return number(free_real(x)); }
  FreeForm& operator<<(double) = delete;
  FreeForm& operator<<(std::string_view s) {
    if (!last_was_text_) *line_ += ' ';
    *line_ += s;
    last_was_text_ = true;
    return *this;
  }
  FreeForm& operator<<(const char* s) { return *this << std::string_view(s); }
  FreeForm& operator<<(const std::string& s) { return *this << std::string_view(s); }

  const std::string& str() const { return *line_; }

 private:
  FreeForm& number(const std::string& digits) {
    *line_ += ' ';  // the leading blank of the record, or the separator
    *line_ += digits;
    last_was_text_ = false;
    return *this;
  }
  std::string own_;
  std::string* line_;
  // False at the start: the record's leading blank is written like a separator.
  bool last_was_text_ = false;
};

template <class... Items>
std::string free_form(const Items&... items) {
  FreeForm f;
  ((f << items), ...);
  return f.str();
}

}  // namespace kosa::io
