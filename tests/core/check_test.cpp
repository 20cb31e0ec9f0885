#include "core/check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/exit_status.h"

namespace morvex {
namespace {

// Where the hook of the dying child leaves its trace for the parent to read.
std::string gTracePath;

void Trace(const std::string& line) {
  std::ofstream(gTracePath, std::ios::app) << line << "\n";
}

std::string ReadTrace() {
  std::ifstream in(gTracePath);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FatalHookDeathTest : public testing::Test {
 protected:
  void SetUp() override {
    // One file per test and process: ctest runs the tests of this suite side by side.
    gTracePath = testing::TempDir() + "fatal_hook_trace_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(getpid());
    std::remove(gTracePath.c_str());
  }
  void TearDown() override {
    SetFatalHook(nullptr);
    std::remove(gTracePath.c_str());
  }
};

// The farm's peers are told before the process ends, with the status, after
// the message is out; a second fatal error while telling them (a dead
// daemon) ends the process with its own status instead of looping.
TEST_F(FatalHookDeathTest, RunsOnceBeforeTheEndWithTheStatus) {
  SetFatalHook([](int status) { Trace("stop peers " + std::to_string(status)); });
  EXPECT_EXIT(Fatal(kCannotWriteStatus, "# cannot write\n"), testing::ExitedWithCode(kCannotWriteStatus & 0xFF),
              "# cannot write");
  EXPECT_EQ(ReadTrace(), "stop peers 301\n");
  std::remove(gTracePath.c_str());

  SetFatalHook([](int status) {
    Trace("stop peers " + std::to_string(status));
    Fatal(kPvmFailureStatus, "# daemon gone\n");
  });
  EXPECT_EXIT(ConsistencyFailure("x > 0", "here.cpp"), testing::ExitedWithCode(kPvmFailureStatus & 0xFF),
              "consistency condition \"x > 0\" failed in here.cpp(.|\n)*# daemon gone");
  EXPECT_EQ(ReadTrace(), "stop peers 303\n");
}

TEST_F(FatalHookDeathTest, RemovedHookIsNotCalled) {
  SetFatalHook([](int) { Trace("stop peers"); });
  SetFatalHook(nullptr);
  EXPECT_EXIT(EndProcess(kNoLayerStatus), testing::ExitedWithCode(kNoLayerStatus & 0xFF), "");
  EXPECT_EQ(ReadTrace(), "");
}

}  // namespace
}  // namespace morvex
