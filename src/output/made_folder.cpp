#include "output/made_folder.h"

#include <filesystem>
#include <system_error>

namespace morvex {

void MadeFolder::Note(const std::string& path) {
  std::error_code error;
  const bool existed = std::filesystem::exists(std::filesystem::symlink_status(path, error));
  // Absolute: the run may change its working folder before it ends.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  path_ = existed || error ? std::string() : absolute.string();
}

void MadeFolder::RemoveIfMade() {
  if (path_.empty()) return;
  std::error_code ignored;  // what cannot be removed stays; the run ends anyway
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

}  // namespace morvex
