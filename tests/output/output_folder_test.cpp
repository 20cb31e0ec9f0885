/*
 * Checks OutputFolder's two writes in a temporary folder. Rewrite must replace the whole file, so
 * the shorter second text leaves no tail of the first. Append must add after what is already
 * there.
 */
#include "output/output_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace morvex {
namespace {

TEST(OutputFolder, RewriteReplacesWholeAndLeavesNoTemporary) {
  test::TempDir dir;
  OutputFolder folder(dir.Path());
  ASSERT_TRUE(folder.Rewrite("a.dat", "first version, long\n"));
  ASSERT_TRUE(folder.Rewrite("a.dat", "second\n"));
  EXPECT_EQ(test::ReadFile(dir.File("a.dat")), "second\n");
  // Exactly one entry in the folder shows that Rewrite left no temporary file beside a.dat.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(OutputFolder, AppendGrowsAndMissingFolderFails) {
  test::TempDir dir;
  OutputFolder folder(dir.Path());
  ASSERT_TRUE(folder.Append("DDBC_1D.dat", "1\n"));
  ASSERT_TRUE(folder.Append("DDBC_1D.dat", "2\n"));
  EXPECT_EQ(test::ReadFile(dir.File("DDBC_1D.dat")), "1\n2\n");
  // A folder three levels deep that does not exist makes both writes report failure.
  OutputFolder missing(dir.File("no/such/folder"));
  EXPECT_FALSE(missing.Rewrite("a.dat", "x"));
  EXPECT_FALSE(missing.Append("a.dat", "x"));
}

}  // namespace
}  // namespace morvex
