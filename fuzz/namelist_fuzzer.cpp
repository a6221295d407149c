// Arbitrary bytes for the namelist reader alone: three groups read in turn
// from one stream, with variables of every kind (integer, real, an 80- and a
// 5-character string).  Its only outcomes are read, end of input and a
// NamelistError whose diagnostic keeps the documented shape; anything else
// is a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "io/namelist.h"

namespace {

using kosa::io::GroupOutcome;
using kosa::io::NamelistVariable;

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "namelist fuzzer: %s\n%s\n", what, detail.c_str());
  std::abort();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) return lines;
    pos = end + 1;
  }
}

// The block of a fault in a name: location, message, context, caret.  It
// travels as C text, so a NUL read into the context must not cut it short.
void check_diagnostic(const std::string& what) {
  if (what.empty() || what.size() > 1024) fail("diagnostic empty or unbounded", what);
  if (what.back() == '\n') fail("diagnostic ends with a line feed", what);
  if (what.rfind("In line ", 0) != 0) {
    if (what.find('\n') != std::string::npos) fail("a value fault's diagnostic has more than its message", what);
    return;
  }
  auto lines = lines_of(what);
  if (lines.size() != 4) fail("a name fault's diagnostic is not four lines", what);
  const std::string& context = lines[2];
  const std::string& caret = lines[3];
  if (context.size() > 59) fail("context longer than 59 characters", what);
  if (caret.empty() || caret.back() != '^' || caret.find_first_not_of(' ') != caret.size() - 1) {
    fail("caret line is not blanks and a caret", what);
  }
  if (caret.size() != std::max<std::size_t>(context.size(), 1)) fail("caret not under the last character read", what);
}

struct Variables {
  int count = 0, n = 0;
  float x = 0.0f, y_2$ = 0.0f;
  std::string name = std::string(80, ' ');
  std::string tag = std::string(5, ' ');
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::istringstream in(input);
  kosa::io::NamelistReader reader(in);
  Variables v;
  const NamelistVariable first[] = {{"count", &v.count}, {"x", &v.x}, {"name", &v.name}};
  const NamelistVariable second[] = {{"n", &v.n}, {"y_2$", &v.y_2$}, {"tag", &v.tag}, {"name", &v.name}};
  struct Read {
    const char* group;
    std::span<const NamelistVariable> variables;
  };
  const Read reads[] = {{"alpha", first}, {"grid_run", second}, {"alpha", first}};
  for (const Read& r : reads) {
    try {
      if (reader.read_group(r.group, r.variables) == GroupOutcome::end_of_input) break;
    } catch (const kosa::io::NamelistError& e) {
      check_diagnostic(e.what());
      break;
    }
    if (v.name.size() != 80 || v.tag.size() != 5) fail("a character variable changed its length");
  }
  if (v.name.size() != 80 || v.tag.size() != 5) fail("a character variable changed its length");
  return 0;
}
