// Memory for a large table that the hot path reads at scattered places: on
// 2 MB boundaries and, where the system offers transparent huge pages, backed
// by them, so that a lookup does not wait on the translation of its address.
#pragma once

#include <cstddef>

namespace morvex {

// At least `bytes` bytes, or nullptr when there is no memory; freed with std::free.
void* AllocateLargeTable(std::size_t bytes);

}  // namespace morvex
