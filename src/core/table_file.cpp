#include "core/table_file.h"

#include <unistd.h>

#include <cerrno>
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
  if (stream_ == nullptr) error_ = errno;
  return stream_ != nullptr;
}

bool TableFile::Commit() {
  if (stream_ == nullptr) return false;
  // A failed fwrite leaves the stream's error flag and its errno behind.
  const int writeError = std::ferror(stream_) ? errno : 0;
  const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  if (!written && error_ == 0) error_ = writeError != 0 ? writeError : errno;
  const bool closed = std::fclose(stream_) == 0;
  if (!closed && error_ == 0) error_ = errno;
  stream_ = nullptr;
  if (written && closed && std::rename(temporary_.c_str(), path_.c_str()) == 0) return true;
  if (written && closed) error_ = errno;
  std::remove(temporary_.c_str());
  return false;
}

}  // namespace morvex
