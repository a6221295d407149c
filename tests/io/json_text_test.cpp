// The pieces of JSON text the metadata is made of, at their edges: every
// text stays valid JSON, every real reads as a real and back as the same
// float, and what JSON cannot say as a number is a string.
#include "io/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace kosa::io {
namespace {

std::string as_json(std::string_view text) {
  std::string out = "previous,";
  append_json_string(out, text);
  return out.substr(9);
}

std::string as_json(float x) {
  std::string out;
  append_json_number(out, x);
  return out;
}

TEST(JsonText, StringsAreQuotedAndEscapedWhateverTheyHold) {
  const struct {
    std::string text, json;
  } cases[] = {
      {"", "\"\""},
      {"testcase", "\"testcase\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nfeed\rreturn\ttab", "\"line\\nfeed\\rreturn\\ttab\""},
      {std::string("nul\0bell\x07"
                   "del\x7f",
                   13),
       "\"nul\\u0000bell\\u0007del\\u007f\""},
      {"\xce\xb8\xe2\x80\xb2", "\"\xce\xb8\xe2\x80\xb2\""},  // valid UTF-8 (theta prime) stays as it is
      {"caf\xe9", "\"caf\\u00e9\""},                         // Latin-1, not UTF-8: escaped byte by byte
      {"\xc0\xaf", "\"\\u00c0\\u00af\""},                    // an overlong form is no UTF-8
      {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},         // nor is a surrogate
      {"\xe2\x80", "\"\\u00e2\\u0080\""},                    // nor a sequence cut short
  };
  for (const auto& c : cases) EXPECT_EQ(as_json(c.text), c.json) << c.json;
}

TEST(JsonText, RealsReadAsRealsAndBackAsTheSameFloat) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float x;
    const char* json;
  } cases[] = {
      {300.0f, "300.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {0.1f, "0.1"},
      {7.2722054e-05f, "7.2722054e-05"},
      {1e20f, "1e+20"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::nanf(""), "\"NaN\""},
      {inf, "\"Infinity\""},
      {-inf, "\"-Infinity\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(as_json(c.x), c.json);
    if (std::isfinite(c.x)) EXPECT_EQ(std::strtof(as_json(c.x).c_str(), nullptr), c.x) << c.json;
  }
  std::string out;
  append_json_number(out, -2147483647 - 1);
  append_json_number(out, 7);
  EXPECT_EQ(out, "-21474836487");
}

}  // namespace
}  // namespace kosa::io
