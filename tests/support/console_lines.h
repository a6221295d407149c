// The console of a run as lines: records end in carriage return and line feed.
#pragma once

#include <string>
#include <vector>

namespace kosa::test {

// Every record of `text`, without its terminator.
inline std::vector<std::string> console_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

inline std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : console_lines(text))
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

inline std::vector<std::string> lines_containing(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& line : console_lines(text))
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

}  // namespace kosa::test
