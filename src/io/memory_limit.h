// How much memory a run may take: the machine's, or less where a limit says so.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kosa::io {

struct MemoryLimit {
  std::size_t bytes;  // the smallest of the limits below that is set
  std::string what;   // which one it is, for a message: "physical memory", ...
};

// The memory a run may take: the smallest of the machine's physical memory,
// the control group's memory.max, the address-space limit (ulimit -v) and
// KOSA_MEMORY_LIMIT (a size such as 500M or 4G, see parse_memory_size).
// `user_limit` is that variable's text, or none when it is unset.  An
// unreadable size is an error (std::invalid_argument, its text the message).
MemoryLimit memory_limit(const char* user_limit);

// A size in bytes: digits with an optional K, M, G or T (powers of 1024, an
// optional B or iB after it, any case), e.g. "500M", "4G", "2GiB", "1000000".
// None for anything else, zero and sizes beyond 2^64.
std::optional<std::size_t> parse_memory_size(std::string_view text);

// A size for people: "512.0 MiB", "22.9 GiB" (one decimal, binary units).
std::string memory_size_text(double bytes);

}  // namespace kosa::io
