#include "physics/binary_table.h"

#include <bit>
#include <cstdio>

#include "core/table_file.h"

namespace morvex {

// The files hold IEEE 754 doubles in little-endian order, which is the memory order here.
static_assert(std::endian::native == std::endian::little, "table files are little-endian doubles");

bool ReadBinaryTable(const std::string& path, void* data, std::size_t bytes, bool& complete) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  const std::size_t got = std::fread(data, 1, bytes, f);
  // One byte more than the table would mean the file is not this table.
  char extra;
  complete = got == bytes && std::fread(&extra, 1, 1, f) == 0;
  std::fclose(f);
  return true;
}

bool WriteBinaryTable(const std::string& path, const void* data, std::size_t bytes) {
  TableFile file;
  if (!file.Open(path)) return false;
  if (std::fwrite(data, 1, bytes, file.Stream()) != bytes) return false;
  return file.Commit();
}

}  // namespace morvex
