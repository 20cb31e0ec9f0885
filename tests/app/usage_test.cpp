// The command line a first run tries: --help and no argument at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace morvex {
namespace {

// Looks a program up in the folder of MORVEX_BINARY, so both tools are taken from the same build.
std::string Program(const char* name) {
  return (std::filesystem::path(MORVEX_BINARY).parent_path() / name).string();
}

// For each program and each help option: status 0, usage first on standard output, every listed
// part named, and the temporary folder left empty.
TEST(Usage, HelpNamesEveryProgramAndEndsWell) {
  for (const char* program : {"morvex", "morvex-tables"}) {
    for (const char* option : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      test::TempDir dir;
      const test::CommandResult r = test::RunCommand("'" + Program(program) + "' " + option, dir.Path());
      EXPECT_EQ(r.status, 0) << r.err;
      // rfind starting at 0 can only match at offset 0, so the usage line must open the output.
      EXPECT_EQ(r.out.rfind(std::string("Usage: ") + program + " INPUT", 0), 0u) << r.out;
      for (const char* part : {"morvex INPUT 1", "morvex-mpi INPUT", "morvex-tables INPUT", "tools/run.sh",
                               "TABLES3DDIR", "EDTDIR", "docs/keywords.md", "angstrom"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
      // Nothing made: no output folder named after the option.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
    }
  }
}

// Exit status 300 is seen as 300 & 0xFF = 44; nothing goes to standard output, the short usage
// goes to standard error.
TEST(Usage, NoInputNameGivesTheUsageAndFails) {
  test::TempDir dir;
  const test::CommandResult r = test::RunCommand("'" + Program("morvex") + "'", dir.Path());
  EXPECT_EQ(r.status, 300 & 0xFF);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("morvex needs the name of its input file."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Usage: morvex INPUT [1]"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace morvex
