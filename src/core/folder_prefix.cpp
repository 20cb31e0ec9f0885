/*
 * Builds the prefix of file names inside a folder from an environment variable or a fallback,
 * slash-terminated unless empty.
 */
#include "core/folder_prefix.h"

#include <cstdlib>

namespace morvex {

const char* FolderPrefix(const char* variable, const char* fallback, std::string& storage) {
  const char* value = std::getenv(variable);
  storage = value != nullptr ? value : fallback;
  if (!storage.empty() && storage.back() != '/') storage += '/';
  return storage.c_str();
}

}  // namespace morvex
