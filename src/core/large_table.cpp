#include "core/large_table.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace morvex {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;  // bytes
}  // namespace

void* AllocateLargeTable(std::size_t bytes) {
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* table = std::aligned_alloc(kHugePage, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Advice only: where huge pages are off, the table keeps ordinary pages.
  if (table != nullptr) madvise(table, rounded, MADV_HUGEPAGE);
#endif
  return table;
}

}  // namespace morvex
