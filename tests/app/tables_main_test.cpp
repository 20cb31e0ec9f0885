#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace morvex {
namespace {

std::string TablesProgram() {
  return (std::filesystem::path(MORVEX_BINARY).parent_path() / "morvex-tables").string();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The table tool prepares every ordered species pair ahead of a run: it makes
// what is missing, converts ASCII tables to binary on the next run (reading
// them back), and afterwards only finds them.
TEST(TablesProgram, PreparesEveryPairOnceAndFindsThemAfterwards) {
  test::TempDir dir;
  const std::string program = TablesProgram();
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  dir.Write("bsi.in", "Atom B 5 10.811 1480\nAtom Si 14 28.086 645\n");
  // The layer's electron density table (./Tables/EDT_Si): a small uniform one, read and stored in binary.
  std::filesystem::create_directory(dir.File("Tables"));
  dir.Write("Tables/EDT_Si", "uniform density\n\n5.431 2 5.431 2 5.431 2\n0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n");
  // Both folders named: a test run before this one in the same process may have set them.
  const std::string command =
      "TABLES3DDIR=" + dir.Path() + "/T/ EDTDIR=" + dir.Path() + "/Tables/ '" + program + "' bsi.in";

  const test::CommandResult first = test::RunCommand(command, dir.Path());
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.err.find("B (Z=5, 10.811 amu) Si (Z=14, 28.086 amu)"), std::string::npos) << first.err;
  EXPECT_EQ(std::filesystem::file_size(dir.File("Tables/EDT_Si.lit")), 301u + 8 * 8);
  for (const char* name : {"Zel0505", "Zel0514", "Zel1405", "Zel1414"}) {
    EXPECT_NE(first.err.find(std::string("# Generating nuclear stopping table ") + name + ".dat\n"),
              std::string::npos) << name;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/T/" + name + ".dat")) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/T/" + name + ".lit")) << name;
  }

  const test::CommandResult second = test::RunCommand(command, dir.Path());
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Count(second.err, "# Generating"), 0u);
  EXPECT_EQ(Count(second.err, "# Found ... "), 4u) << second.err;
  EXPECT_EQ(Count(second.err, ".lit (100%) OK. \n"), 4u) << second.err;

  const test::CommandResult third = test::RunCommand(command, dir.Path());
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(Count(third.err, "# Found ... "), 0u);
  EXPECT_EQ(Count(third.err, ".lit (100%) OK. \n"), 4u) << third.err;
  EXPECT_NE(third.err.find("# Found " + dir.Path() + "/T/Zel1405.lit (100%) OK. \n"), std::string::npos);
  // Tables were written under temporary names and renamed: none is left over.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() + "/T"))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST(TablesProgram, WithoutInputNamesTheProblem) {
  test::TempDir dir;
  const test::CommandResult r = test::RunCommand("'" + TablesProgram() + "'", dir.Path());
  EXPECT_EQ(r.status, 300 & 0xFF);
  EXPECT_NE(r.err.find("# Error, I do not known the name of input file."), std::string::npos) << r.err;
}

}  // namespace
}  // namespace morvex
