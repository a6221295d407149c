/*
 * Reads run output back as plain text, without a JSON or control file parser, so the helpers
 * depend on the layout of that text. The control file helpers share one keyword search, and the
 * staged file check filters the sorted directory listing.
 */
#include "support/run_files.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "support/run_kosa.h"

namespace kosa::test {

std::string member(const std::string& json, const std::string& key) {
  // The line break and exactly two spaces restrict the match to the outermost members; a deeper
  // nested key is indented further.
  const std::string tag = "\n  \"" + key + "\": ";
  const std::size_t at = json.find(tag);
  if (at == std::string::npos) return "<absent>";
  const std::size_t start = at + tag.size();
  std::string value = json.substr(start, json.find('\n', start) - start);
  if (!value.empty() && value.back() == ',') value.pop_back();
  return value;
}

namespace {

long number_after(const std::string& ctl, const char* keyword) {
  std::smatch m;
  // The keyword must start a line, and the digits are the second group because the first holds the
  // line start.
  if (!std::regex_search(ctl, m, std::regex(std::string("(^|\n)") + keyword + " +([0-9]+)"))) return -1;
  return std::stol(m[2].str());
}

}  // namespace

int declared_times(const std::string& ctl) { return static_cast<int>(number_after(ctl, "TDEF")); }

long bytes_per_time(const std::string& ctl) {
  // Each level of a variable takes 4 bytes per x point plus 8 more: 3 variables, 84 levels and 101
  // points give 3 * 84 * 412 = 103824.
  return number_after(ctl, "VARS") * number_after(ctl, "ZDEF") * (4 * number_after(ctl, "XDEF") + 8);
}

std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> staged_files_in(const std::string& dir) {
  std::vector<std::string> staged;
  for (const std::string& name : listing(dir))
    if (name.ends_with(".tmp") || name.ends_with(".partial")) staged.push_back(name);
  return staged;
}

std::map<std::string, std::string> files_in(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.is_regular_file()) files[e.path().filename().string()] = read_file(e.path().string());
  }
  return files;
}

int list_length(const std::string& list) {
  if (list.size() < 2 || list == "[]") return 0;
  int n = 1;
  // Counts commas, so items must contain none themselves: "[0.0, 2.0]" has one and gives 2.
  for (char c : list) n += c == ',' ? 1 : 0;
  return n;
}

}  // namespace kosa::test
