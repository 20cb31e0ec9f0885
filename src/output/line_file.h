// A file of the output folder that grows by one line per ion over a
// simulation. It stays open while the simulation runs: opening and closing
// it for every ion would cost the master system calls that 10 000 ions make
// noticeable. A write that fails is kept and reported when the file closes.
#pragma once

#include <cstdio>
#include <string>

namespace morvex {

class LineFile {
 public:
  LineFile() = default;
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Creates the file anew; false, with errno set, when it cannot be.
  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  void Write(const std::string& text);
  // Closes the file; false, with errno set to the reason, when a write or
  // the close failed. Closing a file that is not open succeeds.
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  int error_ = 0;
};

}  // namespace morvex
