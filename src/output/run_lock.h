// One run per output folder at a time. The master holds an exclusive lock on
// a small file of its output folder for its whole life; the system releases
// the lock when the process ends, however it ends, so the lock of a run that
// died never blocks the next one.
#pragma once

#include <string>

namespace morvex {

// The output folder of an input file: "D" followed by its base name.
std::string OutputFolderOf(const char* inputFile);

// The lock file, hidden in the output folder; it names the run that holds it.
constexpr const char* kRunLockName = ".morvex.lock";

class RunLock {
 public:
  RunLock() = default;
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // What taking the lock gave.
  enum Outcome { TAKEN, HELD_BY_OTHER, NO_LOCKING, CANNOT_OPEN };
  // Takes the lock of `folder` (created with its parents when missing) for
  // the run of `inputName`. HELD_BY_OTHER: `why` names the running one;
  // NO_LOCKING: the file system offers no locks (`why` says so); CANNOT_OPEN:
  // the folder cannot hold the file (errno-style reason in `why`).
  Outcome Take(const std::string& folder, const std::string& inputName, std::string* why);
  void Release();

 private:
  int fd_ = -1;
};

// The master's use of the lock: takes it or ends the process with a message
// (status 304 when another run holds it, 301 when the folder cannot hold
// it); a file system without locks is reported and the run goes on.
void TakeRunLockOrEnd(RunLock& lock, const std::string& folder, const std::string& inputName);

}  // namespace morvex
