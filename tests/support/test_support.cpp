#include "support/test_support.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace morvex::test {

namespace {

// Folders made by this process. A death test ends its child with exit(), which
// skips the destructors of the child's folders: they are removed at exit, by the
// process that made them only (a forked child also holds its parent's entries).
struct Made {
  pid_t owner;
  std::string path;
};
std::vector<Made>& MadeFolders() {
  static std::vector<Made> folders;
  return folders;
}
void RemoveOwnFolders() {
  std::error_code ec;
  for (const Made& m : MadeFolders())
    if (m.owner == getpid()) std::filesystem::remove_all(m.path, ec);
}

}  // namespace

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "morvex-test-XXXXXX").string();
  char* made = mkdtemp(templ.data());
  path_ = made != nullptr ? made : "";
  // The list is built before the handler is registered, so it outlives it at exit.
  static const bool registered = (MadeFolders(), std::atexit(RemoveOwnFolders) == 0);
  (void)registered;
  if (!path_.empty()) MadeFolders().push_back({getpid(), path_});
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
  std::ofstream(File(name)) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

CommandResult RunCommand(const std::string& command, const std::string& dir) {
  CommandResult r;
  char outName[] = "/tmp/morvex-out-XXXXXX";
  char errName[] = "/tmp/morvex-err-XXXXXX";
  const int outFd = mkstemp(outName);
  const int errFd = mkstemp(errName);
  close(outFd);
  close(errFd);
  const std::string full = "cd '" + dir + "' && { " + command + " ; } >" + outName + " 2>" + errName;
  const int raw = std::system(full.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFile(outName);
  r.err = ReadFile(errName);
  unlink(outName);
  unlink(errName);
  return r;
}

bool BecomeUnprivileged(const TempDir& dir) {
  if (geteuid() != 0) return true;
  constexpr uid_t kNobody = 65534;
  chmod(dir.Path().c_str(), 0755);
  if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0) return false;
  return setresuid(kNobody, kNobody, kNobody) == 0;
}

void LimitFileSize(long bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace morvex::test
