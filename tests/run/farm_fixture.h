// A farm on a real PVM daemon of its own (its own PVM_TMP folder), halted at
// the end of each test; workers share one cache of tables between the tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace morvex::test {

inline std::string ThisHost() {
  char name[256] = {};
  gethostname(name, sizeof(name) - 1);
  return name;
}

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
  void TearDown() override { RunCommand(env_ + "sh -c 'echo halt | pvm' >/dev/null 2>&1", dir_.Path()); }

  CommandResult Run(const std::string& args = "in.txt") {
    return RunCommand(env_ + "'" + std::string(MORVEX_BINARY) + "' " + args, dir_.Path());
  }

  TempDir dir_;
  std::string env_;
};

}  // namespace morvex::test
