#include "farm/pvm_daemon.h"

#include <fcntl.h>
#include <pvm3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace morvex {

namespace {

// Process-wide, as the enrolment in the PVM library is.
bool gEnrolled = false;

// The library reports every failed attempt to reach a daemon on standard
// error; while we probe for one, that noise is kept out of the run's output.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
      dup2(devNull, STDERR_FILENO);
      close(devNull);
    }
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

std::string DaemonAddressFile() {
  const char* tmp = std::getenv("PVM_TMP");
  std::string dir = (tmp != nullptr && *tmp != 0) ? tmp : "/tmp";
  return dir + "/pvmd." + std::to_string(getuid());
}

}  // namespace

int ParentTask() {
  pvm_setopt(PvmAutoErr, 0);
  int parent;
  {
    QuietStderr quiet;
    parent = pvm_parent();
  }
  gEnrolled = parent != PvmSysErr;
  return parent;
}

void EnsurePvmDaemon() {
  if (gEnrolled) return;
  int rc;
  {
    QuietStderr quiet;
    if (pvm_mytid() >= 0) {
      gEnrolled = true;
      return;
    }
    // No daemon answered: an address file left now is stale.
    std::remove(DaemonAddressFile().c_str());
    rc = pvm_start_pvmd(0, nullptr, 1);
  }
  if (rc < 0 && rc != PvmDupHost) {
    std::fprintf(stderr,
                 "# Error: the PVM daemon could not be started (PVM code %d). Check that the pvm package is "
                 "installed, that PVM_ROOT names its folder (/usr/lib/pvm3) and, as root, that "
                 "PVM_ALLOW_ROOT=1 is set.\n",
                 rc);
  }
  gEnrolled = pvm_mytid() >= 0;
}

}  // namespace morvex
