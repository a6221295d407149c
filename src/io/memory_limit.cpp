/*
 * Works out how many bytes a run may take and which limit decides that. It starts from physical
 * memory and lets each further limit take over only when it is smaller, so the name kept always
 * belongs to the size kept. The user's limit arrives as text and goes through the size parser; the
 * formatter does the reverse for messages.
 */
#include "io/memory_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace kosa::io {

std::optional<std::size_t> parse_memory_size(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A sign, a leading blank or a number too big for size_t fails here.
  if (error != std::errc() || end == text.data()) return std::nullopt;
  std::string unit(end, text.data() + text.size());
  for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int shift = 0;
  // The position in KMGT gives the shift: for "4G" it is 2, so the shift is 30 and the result
  // 4294967296.
  const std::size_t power = unit.empty() ? std::string::npos : std::string_view("KMGT").find(unit[0]);
  if (power != std::string::npos) {
    shift = 10 * static_cast<int>(power + 1);
    unit.erase(0, 1);
    if (unit == "IB") unit = "B";
  }
  if (unit != "" && unit != "B") return std::nullopt;
  // Comparing with the shifted-down maximum first means the shift below cannot lose high bits.
  if (value == 0 || value > (SIZE_MAX >> shift)) return std::nullopt;
  return value << shift;
}

std::string memory_size_text(double bytes) {
  const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  int u = 0;
  // Stops at EiB, the last unit; 1536 bytes takes one step and prints as "1.5 KiB".
  while (bytes >= 1024.0 && u < 6) {
    bytes /= 1024.0;
    ++u;
  }
  char text[64];
  if (u == 0) {
    std::snprintf(text, sizeof text, "%.0f bytes", bytes);
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", bytes, units[u]);
  }
  return text;
}

namespace {

// The control group's memory.max (cgroup v2), where it is a number.
std::optional<std::size_t> cgroup_limit() {
  std::ifstream in("/sys/fs/cgroup/memory.max");
  std::string text;
  if (!(in >> text)) return std::nullopt;
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;  // "max"
  return value;
}

}  // namespace

MemoryLimit memory_limit(const char* user_limit) {
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  // Where sysconf gives no answer, the largest size stands in, so a smaller limit below replaces
  // it.
  MemoryLimit limit{pages > 0 && page > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(page) : SIZE_MAX,
                    "physical memory"};
  const auto lower = [&limit](std::optional<std::size_t> bytes, const char* what) {
    // On a tie the earlier limit keeps its name.
    if (bytes && *bytes < limit.bytes) limit = {*bytes, what};
  };
  lower(cgroup_limit(), "the control group's memory.max");
  rlimit as{};
  if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
    lower(static_cast<std::size_t>(as.rlim_cur), "the address-space limit");
  if (user_limit != nullptr) {
    const std::optional<std::size_t> bytes = parse_memory_size(user_limit);
    if (!bytes)
      throw std::invalid_argument(std::string("KOSA_MEMORY_LIMIT must be a size such as 500M or 4G, not '") +
                                  user_limit + "'");
    lower(bytes, "KOSA_MEMORY_LIMIT");
  }
  return limit;
}

}  // namespace kosa::io
