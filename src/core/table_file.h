// A table file written under a temporary name in its own folder and renamed
// into place when complete, so that a reader (another worker, a later run)
// never sees a partial table.
#pragma once

#include <cstdio>
#include <string>

namespace morvex {

class TableFile {
 public:
  TableFile() = default;
  ~TableFile();  // an uncommitted file is removed
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  // Opens the temporary file beside `path`; false when it cannot be created.
  bool Open(const std::string& path);
  std::FILE* Stream() const { return stream_; }
  // Flushes, closes and renames into place; false (and nothing left behind)
  // when a write, the close or the rename failed.
  bool Commit();
  // The system's reason for the last failure of Open or Commit (0 when none is known).
  int Error() const { return error_; }

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  int error_ = 0;
};

}  // namespace morvex
