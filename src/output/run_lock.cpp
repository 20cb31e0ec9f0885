#include "output/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/check.h"
#include "core/exit_status.h"

namespace morvex {

std::string OutputFolderOf(const char* inputFile) {
  const char* slash = std::strrchr(inputFile, '/');
  return std::string("D") + (slash != nullptr ? slash + 1 : inputFile);
}

RunLock::~RunLock() { Release(); }

void RunLock::Release() {
  // The file stays: removing it would let a process that opened it before the
  // removal lock a file that no longer has a name, beside the next run.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

RunLock::Outcome RunLock::Take(const std::string& folder, const std::string& inputName, std::string* why) {
  Release();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string path = folder + "/" + kRunLockName;
  // Close-on-exec: gnuplot and a PVM daemon started by the master must not
  // inherit the lock and keep it after the master's end.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = std::strerror(errno);
    return CANNOT_OPEN;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      char holder[512] = {};
      const ssize_t n = pread(fd, holder, sizeof(holder) - 1, 0);
      std::string text(holder, n > 0 ? static_cast<std::size_t>(n) : 0);
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      *why = text.empty() ? "a run that has not yet said who it is" : text;
      close(fd);
      return HELD_BY_OTHER;
    }
    *why = std::strerror(error);
    close(fd);
    return NO_LOCKING;
  }
  fd_ = fd;
  char host[256] = {};
  if (gethostname(host, sizeof(host) - 1) != 0) std::strcpy(host, "?");
  const std::time_t now = std::time(nullptr);
  char when[64] = {};
  std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  const std::string text = "the run of " + inputName + " by process " + std::to_string(getpid()) + " on " + host +
                           ", started " + when + "\n";
  // Who holds the lock is only told to the next run: a failure here is no error.
  if (ftruncate(fd, 0) == 0) {
    const ssize_t ignoredWrite = pwrite(fd, text.data(), text.size(), 0);
    (void)ignoredWrite;
  }
  return TAKEN;
}

void TakeRunLockOrEnd(RunLock& lock, const std::string& folder, const std::string& inputName) {
  std::string why;
  switch (lock.Take(folder, inputName, &why)) {
    case RunLock::TAKEN:
      return;
    case RunLock::HELD_BY_OTHER:
      Fatal(kFolderInUseStatus,
            "# Error: RunLock, the output folder " + folder + " is in use by " + why +
                ": two runs in one folder would mix their results; wait until it ends, or run this input from "
                "another folder\n");
    case RunLock::NO_LOCKING:
      std::fprintf(stderr,
                   "# Warning: RunLock, the output folder %s cannot be locked (%s): nothing keeps a second run of "
                   "this input out of it while this one runs\n",
                   folder.c_str(), why.c_str());
      return;
    case RunLock::CANNOT_OPEN:
      Fatal(kCannotWriteStatus, "# Error: RunLock, Can't create " + folder + "/" + kRunLockName + " (" + why +
                                    "): the output folder cannot be written; make it writable or run from "
                                    "another folder\n");
  }
}

}  // namespace morvex
