/*
 * Keeps fixed-size records in a memory buffer and, once it fills, appends them to an unlinked
 * temporary file with pwrite, reading them back with pread or straight from the buffer. A
 * ByteSpool makes its file only at its first spill, in the folder given to SetSpoolFolder or else
 * the system's temporary folder. Records in the file always come before those in the buffer, so
 * record k lies at byte k times the record size of the file. A failed write or read ends the
 * process with a fixed status.
 */
#include "output/record_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/check.h"
#include "core/exit_status.h"

namespace morvex {

namespace {

// Records kept in memory before they go to the file.
constexpr std::size_t kBufferBytes = 256 * 1024;

// One static string shared by every spool; empty until SetSpoolFolder names a folder.
std::string& SpoolFolder() {
  static std::string folder;
  return folder;
}

// Falls back to "/tmp" when the system cannot name its temporary folder.
std::string DefaultFolder() {
  std::error_code error;
  const std::filesystem::path p = std::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp") : p.string();
}

[[noreturn]] void SpoolFailure(const std::string& folder, int error) {
  Fatal(kCannotWriteStatus,
        Formatted("# Error: RecordSpool, Can't write the final positions of the ions into %s (%s): the master keeps "
                  "them on disk so that its memory does not grow with the ions; free space there or give the run "
                  "a folder with room for about 64 bytes per ion\n",
                  folder.c_str(), std::strerror(error)));
}

}  // namespace

void SetSpoolFolder(const std::string& folder) { SpoolFolder() = folder; }

ByteSpool::~ByteSpool() {
  if (fd_ >= 0) close(fd_);
}

void ByteSpool::Append(const void* record) {
  // The buffer is made at the first append and holds a whole number of records: a 24-byte record
  // gives 10922 records, 262128 bytes, so no record crosses its end.
  if (buffer_.empty()) buffer_.resize(kBufferBytes / recordSize_ * recordSize_);
  // Spills before copying when the next record would not fit; Spill sets buffered_ to 0, so the
  // copy lands at the buffer's start.
  if ((buffered_ + 1) * recordSize_ > buffer_.size()) Spill();
  std::memcpy(buffer_.data() + buffered_ * recordSize_, record, recordSize_);
  ++buffered_;
}

void ByteSpool::Spill() {
  if (fd_ < 0) {
    // folder_ is fixed when the file is made; a later SetSpoolFolder does not move a file already
    // open.
    folder_ = SpoolFolder().empty() ? DefaultFolder() : SpoolFolder();
    std::string name = folder_ + "/.spool.XXXXXX";
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) SpoolFailure(folder_, errno);
    // Unlinked at once: nothing is left behind, however the process ends.
    unlink(name.c_str());
  }
  const unsigned char* p = buffer_.data();
  std::size_t left = buffered_ * recordSize_;
  // The buffered records go right after the onDisk_ records already in the file.
  off_t at = static_cast<off_t>(onDisk_ * recordSize_);
  while (left > 0) {
    const ssize_t n = pwrite(fd_, p, left, at);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so it is reported as ENOSPC.
    if (n <= 0) SpoolFailure(folder_, n < 0 ? errno : ENOSPC);
    p += n;
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  onDisk_ += buffered_;
  buffered_ = 0;
}

// Records from onDisk_ on come from the buffer, earlier ones from the file; a call stops at that
// boundary, so it can return fewer than `count`, and the caller goes on from there.
std::size_t ByteSpool::Read(std::size_t from, void* out, std::size_t count) const {
  if (from >= Size()) return 0;
  if (from >= onDisk_) {
    const std::size_t n = std::min(count, Size() - from);
    std::memcpy(out, buffer_.data() + (from - onDisk_) * recordSize_, n * recordSize_);
    return n;
  }
  const std::size_t n = std::min(count, onDisk_ - from);
  unsigned char* p = static_cast<unsigned char*>(out);
  std::size_t left = n * recordSize_;
  off_t at = static_cast<off_t>(from * recordSize_);
  while (left > 0) {
    const ssize_t got = pread(fd_, p, left, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      Fatal(kCannotReadStatus, Formatted("# Error: RecordSpool, Can't read back the final positions of the ions "
                                         "from %s (%s)\n",
                                         folder_.c_str(), got < 0 ? std::strerror(errno) : "the file is cut"));
    }
    p += got;
    at += got;
    left -= static_cast<std::size_t>(got);
  }
  return n;
}

// Truncation keeps the file for reuse; when it fails the file is closed, so the next Spill makes a
// new one. The buffer keeps its memory.
void ByteSpool::Clear() {
  buffered_ = 0;
  onDisk_ = 0;
  if (fd_ >= 0 && ftruncate(fd_, 0) != 0) {
    // The space is not given back; the records are gone all the same.
    close(fd_);
    fd_ = -1;
  }
}

}  // namespace morvex
