// The folder of a run's results. Only the master writes into it, and every
// file goes through this object: a file that is rewritten is written whole
// into a temporary file and renamed into place, so a reader (a plot, a user,
// a crash) never sees it half written; a file that grows line by line is
// appended to.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

namespace morvex {

// The longest file name the file systems of Linux allow, bytes.
constexpr std::size_t kMaxFileNameBytes = 255;
// What a temporary copy adds to the name of the file it replaces: ".tmp."
// and a process id of up to seven digits.
constexpr std::size_t kTemporarySuffixBytes = 12;

class OutputFolder {
 public:
  OutputFolder() = default;
  explicit OutputFolder(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  // "<folder>/<name>".
  std::string FilePath(const std::string& name) const;

  // Replaces the file `name` by `content` atomically; false, with errno set,
  // when it cannot be written.
  bool Rewrite(const std::string& name, const std::string& content) const;
  // Appends `content` to the file `name`, creating it; false, with errno
  // set, when it cannot be written.
  bool Append(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// A file written piece by piece into a temporary file beside it and renamed
// into place at the end, for a file too large to be built in memory first.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Open(const std::string& path);
  // After a failure the later writes are dropped; Commit reports it.
  bool Write(const std::string& text);
  // Puts the file in place; false, with errno set to the reason, when any
  // part failed (the old file then stays).
  bool Commit();

 private:
  void Abandon();

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string temporary_;
  int error_ = 0;
};

// Writes `content` into `path` through a temporary file in the same folder
// and a rename; false, with errno set to the reason, when any part fails (the
// old file then stays).
bool WriteFileAtomically(const std::string& path, const std::string& content);

// The message of a result that cannot be written: the operation, the file and
// the system's reason.
std::string CannotWrite(const std::string& operation, const std::string& path, int error);

}  // namespace morvex
