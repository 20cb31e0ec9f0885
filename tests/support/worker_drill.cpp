// Loaded into the processes of a farm test (LD_PRELOAD): a worker kills
// itself with SIGKILL right after sending the results of a batch, before its
// damage message: the moment at which a master must not wait for ever.
// MORVEX_DRILL_DIR names a folder and MORVEX_DRILL_DEATHS how many workers
// die; each death is claimed by creating a file there, so the count holds
// across the workers of a run.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kDamageBatchTag = 5;

bool ClaimDeath() {
  const char* dir = std::getenv("MORVEX_DRILL_DIR");
  const char* deaths = std::getenv("MORVEX_DRILL_DEATHS");
  if (dir == nullptr || deaths == nullptr) return false;
  const int n = std::atoi(deaths);
  for (int i = 1; i <= n; ++i) {
    const std::string name = std::string(dir) + "/death." + std::to_string(i);
    const int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd >= 0) {
      close(fd);
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int pvm_send(int tid, int tag) {
  using SendFunction = int (*)(int, int);
  static const SendFunction real = reinterpret_cast<SendFunction>(dlsym(RTLD_NEXT, "pvm_send"));
  if (tag == kDamageBatchTag && ClaimDeath()) raise(SIGKILL);
  return real(tid, tag);
}
