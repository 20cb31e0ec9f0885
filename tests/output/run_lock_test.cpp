// One run per output folder: a second process is refused while the first
// holds the folder, told who holds it, and takes the folder once the holder
// has died, however it died; the lock file left behind never blocks.
#include "output/run_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/test_support.h"

namespace morvex {
namespace {

TEST(RunLock, OutputFolderIsDPlusTheBaseName) {
  EXPECT_EQ(OutputFolderOf("my.in"), "Dmy.in");
  EXPECT_EQ(OutputFolderOf("runs/a/my.in"), "Dmy.in");
}

TEST(RunLock, ASecondProcessIsRefusedUntilTheHolderDies) {
  test::TempDir dir;
  const std::string folder = dir.File("Dmy.in");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    RunLock lock;
    std::string why;
    const char ok = lock.Take(folder, "my.in", &why) == RunLock::TAKEN ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    pause();  // killed by the test, the lock never released by the program
    _exit(0);
  }
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');

  RunLock second;
  std::string why;
  EXPECT_EQ(second.Take(folder, "my.in", &why), RunLock::HELD_BY_OTHER);
  EXPECT_NE(why.find("the run of my.in by process " + std::to_string(holder)), std::string::npos) << why;
  EXPECT_EXIT(TakeRunLockOrEnd(second, folder, "my.in"), testing::ExitedWithCode(304 & 0xFF),
              "# Error: RunLock, the output folder .*Dmy.in is in use by the run of my.in by process " +
                  std::to_string(holder));

  kill(holder, SIGKILL);
  int status = 0;
  waitpid(holder, &status, 0);
  // The dead run's file is still there, naming it: it does not block.
  EXPECT_NE(test::ReadFile(folder + "/" + kRunLockName).find(std::to_string(holder)), std::string::npos);
  EXPECT_EQ(second.Take(folder, "my.in", &why), RunLock::TAKEN);
  EXPECT_NE(test::ReadFile(folder + "/" + kRunLockName).find("by process " + std::to_string(getpid())),
            std::string::npos);
  // Released, it can be taken again at once.
  second.Release();
  RunLock third;
  EXPECT_EQ(third.Take(folder, "my.in", &why), RunLock::TAKEN);
}

TEST(RunLock, AFolderThatCannotHoldTheLockEndsTheRun) {
  test::TempDir dir;
  dir.Write("file", "");
  RunLock lock;
  EXPECT_EXIT(TakeRunLockOrEnd(lock, dir.File("file/Dmy.in"), "my.in"), testing::ExitedWithCode(301 & 0xFF),
              "# Error: RunLock, Can't create .*file/Dmy.in/.morvex.lock \\(Not a directory\\)");
}

}  // namespace
}  // namespace morvex
