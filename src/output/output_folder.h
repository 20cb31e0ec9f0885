// The folder of a run's results. Only the master writes into it, and every
// file goes through this object: a file that is rewritten is written whole
// into a temporary file and renamed into place, so a reader (a plot, a user,
// a crash) never sees it half written; a file that grows line by line is
// appended to.
#pragma once

#include <string>

namespace morvex {

class OutputFolder {
 public:
  OutputFolder() = default;
  explicit OutputFolder(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  // "<folder>/<name>".
  std::string FilePath(const std::string& name) const;

  // Replaces the file `name` by `content` atomically; false when it cannot be written.
  bool Rewrite(const std::string& name, const std::string& content) const;
  // Appends `content` to the file `name`, creating it; false when it cannot be written.
  bool Append(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// Writes `content` into `path` through a temporary file in the same folder
// and a rename; false when any part fails (the old file then stays).
bool WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace morvex
