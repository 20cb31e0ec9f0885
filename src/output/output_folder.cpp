/*
 * Builds paths inside the run's folder and writes files there. Whole files go through AtomicFile,
 * which writes into a temporary file named with the process id and renames it over the target only
 * when every step succeeded. Growing files are appended with a plain open, write and close. A
 * failure returns false with errno set to its first cause.
 */
#include "output/output_folder.h"

#include <unistd.h>

#include <cerrno>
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
  // The errno of a short write is saved before fclose can overwrite it.
  const int error = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written) errno = error;
  return closed && written;
}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Open(const std::string& path) {
  // A file still open from an earlier Open is closed and its temporary file removed.
  Abandon();
  path_ = path;
  // The process id keeps two writers of one folder (tests, tools) apart.
  temporary_ = path + ".tmp." + std::to_string(getpid());
  file_ = std::fopen(temporary_.c_str(), "w");
  if (file_ == nullptr) error_ = errno;
  return file_ != nullptr;
}

bool AtomicFile::Write(const std::string& text) {
  if (file_ == nullptr || error_ != 0) return false;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) error_ = errno != 0 ? errno : EIO;
  return error_ == 0;
}

bool AtomicFile::Commit() {
  if (file_ == nullptr) return false;
  if (error_ == 0 && std::fflush(file_) != 0) error_ = errno;
  if (std::fclose(file_) != 0 && error_ == 0) error_ = errno;
  file_ = nullptr;
  // The rename happens only after the data was written, flushed and closed without error;
  // otherwise the temporary file is removed and the target keeps its old content.
  if (error_ == 0 && std::rename(temporary_.c_str(), path_.c_str()) != 0) error_ = errno;
  if (error_ == 0) return true;
  std::remove(temporary_.c_str());
  errno = error_;
  return false;
}

void AtomicFile::Abandon() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(temporary_.c_str());
}

bool WriteFileAtomically(const std::string& path, const std::string& content) {
  AtomicFile file;
  if (!file.Open(path)) return false;
  // The result of Write is not needed here: a failure stays in error_ and Commit returns it.
  file.Write(content);
  return file.Commit();
}

std::string CannotWrite(const std::string& operation, const std::string& path, int error) {
  return "# Error: " + operation + ", Can't create " + path + " (" + std::strerror(error) +
         "): the result is not written; free space or make the folder writable and run again\n";
}

}  // namespace morvex
