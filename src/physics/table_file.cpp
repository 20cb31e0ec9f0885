/*
 * Writes a file through a temporary sibling named after the target and the process id, then
 * renames it over the target on Commit; whenever Commit does not succeed, the temporary is
 * removed.
 */
#include "physics/table_file.h"

#include <unistd.h>

#include <cstdio>

namespace morvex {

TableFile::~TableFile() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    std::remove(temporary_.c_str());
  }
}

bool TableFile::Open(const std::string& path) {
  path_ = path;
  // The process id keeps two workers that make the same table apart.
  temporary_ = path + "." + std::to_string(getpid()) + ".tmp";
  stream_ = std::fopen(temporary_.c_str(), "wb");
  return stream_ != nullptr;
}

bool TableFile::Commit() {
  if (stream_ == nullptr) return false;
  // An error from any earlier write shows in ferror, so failed writes are caught here.
  const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (written && closed && std::rename(temporary_.c_str(), path_.c_str()) == 0) return true;
  std::remove(temporary_.c_str());
  return false;
}

}  // namespace morvex
