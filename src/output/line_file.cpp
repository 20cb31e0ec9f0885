/*
 * Keeps one file open for repeated writes and holds the first write, flush or close failure until
 * Close reports it through errno.
 */
#include "output/line_file.h"

#include <cerrno>

namespace morvex {

LineFile::~LineFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool LineFile::Open(const std::string& path) {
  if (file_ != nullptr) Close();
  path_ = path;
  error_ = 0;
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void LineFile::Write(const std::string& text) {
  if (file_ == nullptr || error_ != 0) return;
  // A short write may leave errno at 0; EIO then takes its place so the failure is still recorded,
  // and every later write is skipped.
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) error_ = errno != 0 ? errno : EIO;
}

bool LineFile::Close() {
  if (file_ == nullptr) return true;
  if (std::fflush(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
  if (error_ == 0) return true;
  errno = error_;
  return false;
}

}  // namespace morvex
