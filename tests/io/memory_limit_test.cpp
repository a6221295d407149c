// The memory a run may take: the sizes a user writes, and how sizes are shown.
#include "io/memory_limit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace kosa::io {
namespace {

// Checks how a memory size is read, how it is shown, and how the user's size is weighed against
// the machine's. Parsing answers bad text with an empty optional, while memory_limit turns it into
// an exception.
TEST(MemorySize, ReadsDigitsWithABinaryUnit) {
  const struct {
    const char* text;
    // Empty where the text must be refused. 99999999999T would be about 1.1e23 bytes against the
    // 1.8e19 that 64 bits hold, so it must not wrap round to a smaller size.
    std::optional<std::size_t> bytes;
  } cases[] = {
      {"1000000", 1000000},
      {"500M", std::size_t{500} << 20},
      {"4G", std::size_t{4} << 30},
      {"4g", std::size_t{4} << 30},
      {"2GiB", std::size_t{2} << 30},
      {"2gb", std::size_t{2} << 30},
      {"64K", std::size_t{64} << 10},
      {"1T", std::size_t{1} << 40},
      {"12B", 12},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"G", std::nullopt},
      {"4 GB", std::nullopt},
      {"4X", std::nullopt},
      {"4iB", std::nullopt},
      {"-1", std::nullopt},
      {"1.5G", std::nullopt},
      {"99999999999T", std::nullopt},  // beyond 2^64 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(parse_memory_size(c.text), c.bytes) << "'" << c.text << "'";
}

TEST(MemorySize, IsShownWithOneDecimalInBinaryUnits) {
  EXPECT_EQ(memory_size_text(512), "512 bytes");
  EXPECT_EQ(memory_size_text(2048), "2.0 KiB");
  EXPECT_EQ(memory_size_text(1.5 * 1024 * 1024), "1.5 MiB");
  EXPECT_EQ(memory_size_text(22.9 * 1024 * 1024 * 1024), "22.9 GiB");
  EXPECT_EQ(memory_size_text(3.0 * 1024 * 1024 * 1024 * 1024), "3.0 TiB");
}

// The limit is the smallest of those set; the user's own names itself.
TEST(MemoryLimitOfARun, TheUsersLimitCountsWhereItIsTheSmallest) {
  // A null pointer means that the user set no limit, so this result is the reference for the calls
  // below.
  const MemoryLimit machine = memory_limit(nullptr);
  EXPECT_GT(machine.bytes, std::size_t{1} << 20);
  const MemoryLimit small = memory_limit("3M");
  EXPECT_EQ(small.bytes, std::size_t{3} << 20);
  EXPECT_EQ(small.what, "KOSA_MEMORY_LIMIT");
  // About 1.1e18 bytes: it still fits in 64 bits and so is read, but the machine's limit is
  // smaller and wins.
  const MemoryLimit huge = memory_limit("1000000T");
  EXPECT_EQ(huge.bytes, machine.bytes);
  EXPECT_EQ(huge.what, machine.what);
  EXPECT_THROW(memory_limit("lots"), std::invalid_argument);
}

}  // namespace
}  // namespace kosa::io
