// The farm on a real PVM daemon: each test gets a daemon of its own (its own
// PVM_TMP folder) and halts it at the end; runs of the program in the
// foreground or in the background, and the processes a run leaves.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace morvex::test {

inline std::string ThisHost() {
  char name[256] = {};
  gethostname(name, sizeof(name) - 1);
  return name;
}

// Polls `condition` until it holds or `limit` has passed; true when it held.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Live (not zombie) processes of `binary` (the farm's program unless named)
// whose working folder is `dir`: the master and its workers, which work in
// the master's folder.
inline std::vector<pid_t> ProgramProcesses(const std::string& dir, const std::string& binary = MORVEX_BINARY) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path program = fs::canonical(binary, ec);
  const fs::path folder = fs::canonical(dir, ec);
  std::vector<pid_t> pids;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (fs::read_symlink(e.path() / "exe", ec) != program || ec) continue;
    if (fs::read_symlink(e.path() / "cwd", ec) != folder || ec) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z') continue;
    pids.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return pids;
}

inline pid_t ParentOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("PPid:", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(5)));
  return 0;
}

// The program started in the background in `dir`, its streams in out.txt and
// err.txt there. Whatever is left of it is killed at the end of the test.
class BackgroundRun {
 public:
  BackgroundRun(const std::string& env, const std::string& dir, const std::string& args) {
    // Fresh streams before the start, so that no output of an earlier run is read.
    std::ofstream(dir + "/out.txt").flush();
    std::ofstream(dir + "/err.txt").flush();
    const std::string command =
        "exec env " + env + " '" + std::string(MORVEX_BINARY) + "' " + args + " >out.txt 2>err.txt";
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~BackgroundRun() {
    if (!ended_ && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  pid_t Pid() const { return pid_; }

  // True when the run ended within `limit`; its status is then in Status().
  bool Ends(std::chrono::milliseconds limit) {
    return WaitFor(
        [&] {
          int raw = 0;
          if (ended_ || waitpid(pid_, &raw, WNOHANG) != pid_) return ended_;
          ended_ = true;
          status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
          return true;
        },
        limit);
  }
  int Status() const { return status_; }  // minus the signal for a killed run

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

class Farm : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.File("pvm"));
    // Workers cache their collision and stopping tables in one folder shared by
    // the farm tests, and read a small uniform density table of the default
    // silicon layer, which spares each of them building the real one.
    const std::string tables = std::filesystem::path(MORVEX_BINARY).parent_path().string() + "/farm-tables/";
    std::filesystem::create_directories(tables);
    std::filesystem::create_directory(dir_.File("Tables"));
    dir_.Write("Tables/EDT_Si", "uniform density\n\n5.431 2 5.431 2 5.431 2\n0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n");
    env_ = "PVM_TMP='" + dir_.File("pvm") + "' PVM_ALLOW_ROOT=1 PVM_ROOT=/usr/lib/pvm3 TABLES3DDIR='" + tables +
           "' EDTDIR='" + dir_.File("Tables/") + "' ";
    dir_.Write("in.txt", "NumberOfImplants 5\n");
  }
  void TearDown() override {
    // A run that failed its test may have left processes: they are this test's own.
    for (pid_t pid : ProgramProcesses(dir_.Path())) kill(pid, SIGKILL);
    RunCommand(env_ + "sh -c 'echo halt | pvm' >/dev/null 2>&1", dir_.Path());
  }

  CommandResult Run(const std::string& args = "in.txt") {
    return RunCommand(env_ + "'" + std::string(MORVEX_BINARY) + "' " + args, dir_.Path());
  }

  // Running workers of the farm: every process of the program in the folder but the master.
  std::vector<pid_t> Workers(pid_t master) const {
    std::vector<pid_t> workers;
    for (pid_t pid : ProgramProcesses(dir_.Path()))
      if (pid != master) workers.push_back(pid);
    return workers;
  }

  TempDir dir_;
  std::string env_;
};

}  // namespace morvex::test
