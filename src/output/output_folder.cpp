#include "output/output_folder.h"

#include <unistd.h>

#include <cstdio>

namespace morvex {

std::string OutputFolder::FilePath(const std::string& name) const { return path_ + "/" + name; }

bool OutputFolder::Rewrite(const std::string& name, const std::string& content) const {
  return WriteFileAtomically(FilePath(name), content);
}

bool OutputFolder::Append(const std::string& name, const std::string& content) const {
  std::FILE* f = std::fopen(FilePath(name).c_str(), "a");
  if (f == nullptr) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  return std::fclose(f) == 0 && written;
}

bool WriteFileAtomically(const std::string& path, const std::string& content) {
  // The process id keeps two writers of one folder (tests, tools) apart.
  const std::string temporary = path + ".tmp." + std::to_string(getpid());
  std::FILE* f = std::fopen(temporary.c_str(), "w");
  if (f == nullptr) return false;
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

}  // namespace morvex
