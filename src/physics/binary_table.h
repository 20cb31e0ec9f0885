// Whole binary tables of the electronic stopping (raw little-endian doubles
// without header): read with their size checked, written atomically.
#pragma once

#include <cstddef>
#include <string>

namespace morvex {

// Reads `bytes` bytes of `path` into `data`. False when the file cannot be opened;
// `complete` tells whether the file held exactly that many bytes.
bool ReadBinaryTable(const std::string& path, void* data, std::size_t bytes, bool& complete);

// Writes the table under a temporary name and renames it onto `path`; false on any failure.
bool WriteBinaryTable(const std::string& path, const void* data, std::size_t bytes);

}  // namespace morvex
