// Helpers shared by the tests: temporary folders and running the program.
#pragma once

#include <filesystem>
#include <string>

namespace morvex::test {

// A fresh empty folder under the system's temporary folder, removed by its destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// Makes `dir` the current folder for its lifetime, then restores the one before.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(old_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path old_;
};

std::string ReadFile(const std::string& path);

// Result of a command run through the shell.
struct CommandResult {
  int status = -1;  // exit status, or -1 when killed by a signal
  std::string out;
  std::string err;
};

// Runs `command` in folder `dir` with `sh -c`, capturing both streams.
CommandResult RunCommand(const std::string& command, const std::string& dir);

// For a child process only (a death test), since it cannot be undone: root
// ignores file permissions, so a root process becomes the unprivileged user
// "nobody" (uid and gid 65534) for a read-only folder to mean something. Also
// opens the folders of `dir` (mode 0700 from mkdtemp) to that user. False when
// the user cannot be changed.
bool BecomeUnprivileged(const TempDir& dir);

// For a child process only: files may grow to `bytes` at most, as on a full
// disk (a write beyond fails with EFBIG instead of raising SIGXFSZ). Holds for root too.
void LimitFileSize(long bytes);

}  // namespace morvex::test
