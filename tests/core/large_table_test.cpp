#include "core/large_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace morvex {
namespace {

// A table of a size that is no multiple of a huge page starts on a 2 MB
// boundary and can be written to its last byte and freed with std::free.
TEST(LargeTableTest, StartsOnAHugePageAndHoldsItsBytes) {
  const std::size_t bytes = 6600000;
  auto* table = static_cast<unsigned char*>(AllocateLargeTable(bytes));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table) % (std::uintptr_t{2} << 20), 0u);
  std::memset(table, 0x5A, bytes);
  EXPECT_EQ(table[bytes - 1], 0x5A);
  std::free(table);
}

}  // namespace
}  // namespace morvex
