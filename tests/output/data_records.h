// Reads a data file back as its records, checking every length frame on the way.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kosa::test {

using Record = std::vector<float>;

// The records of `bytes`; `framed` turns false at the first damaged frame
// (leading and trailing length differ, or the file ends inside a record).
inline std::vector<Record> split_records(const std::string& bytes, bool* framed = nullptr) {
  std::vector<Record> records;
  std::size_t pos = 0;
  bool ok = true;
  while (ok && pos < bytes.size()) {
    std::int32_t lead = 0, trail = 0;
    if (pos + 4 > bytes.size()) {
      ok = false;
      break;
    }
    std::memcpy(&lead, bytes.data() + pos, 4);
    if (lead < 0 || lead % 4 != 0 || pos + 8 + static_cast<std::size_t>(lead) > bytes.size()) {
      ok = false;
      break;
    }
    std::memcpy(&trail, bytes.data() + pos + 4 + lead, 4);
    if (trail != lead) {
      ok = false;
      break;
    }
    Record r(static_cast<std::size_t>(lead / 4));
    if (lead > 0) std::memcpy(r.data(), bytes.data() + pos + 4, static_cast<std::size_t>(lead));
    records.push_back(std::move(r));
    pos += 8 + static_cast<std::size_t>(lead);
  }
  if (framed) *framed = ok;
  return records;
}

}  // namespace kosa::test
