// Helpers shared by the tests: temporary folders and running the program.
#pragma once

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

std::string ReadFile(const std::string& path);

// Result of a command run through the shell.
struct CommandResult {
  int status = -1;  // exit status, or -1 when killed by a signal
  std::string out;
  std::string err;
};

// Runs `command` in folder `dir` with `sh -c`, capturing both streams.
CommandResult RunCommand(const std::string& command, const std::string& dir);

}  // namespace morvex::test
