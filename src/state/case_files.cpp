/*
 * Turns blank-padded names into file stems, trimming the blanks first so the suffix test can
 * match.
 */
#include "state/case_files.h"

namespace kosa {

std::string unpadded(const std::string& padded) {
  const std::size_t end = padded.find_last_not_of(' ');
  // npos: the name is empty or all blanks.
  return end == std::string::npos ? std::string() : padded.substr(0, end + 1);
}

std::string case_stem(const ModelState& s) {
  std::string name = unpadded(s.grads.ctlfile);
  if (name.ends_with(".ctl")) name.resize(name.size() - 4);
  return name;
}

}  // namespace kosa
