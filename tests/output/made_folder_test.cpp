#include "output/made_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;

// The farm's daemon moves the master into another working folder before a
// refusal can come: the folder noted by a relative name must still go.
TEST(MadeFolder, RemovesTheFolderItNotedAfterTheWorkingFolderChanged) {
  test::TempDir run, elsewhere;
  const fs::path before = fs::current_path();
  fs::current_path(run.Path());
  MadeFolder made;
  made.Note("Din.txt");
  fs::create_directory("Din.txt");
  fs::current_path(elsewhere.Path());
  fs::create_directory("Din.txt");  // a folder of the same name where the run now stands
  made.RemoveIfMade();
  EXPECT_FALSE(fs::exists(fs::path(run.Path()) / "Din.txt"));
  EXPECT_TRUE(fs::exists(fs::path(elsewhere.Path()) / "Din.txt"));
  fs::current_path(before);
}

TEST(MadeFolder, LeavesAFolderThatWasThereOrThatTheRunKept) {
  test::TempDir run;
  const fs::path folder = fs::path(run.Path()) / "Din.txt";
  fs::create_directory(folder);
  MadeFolder earlier;
  earlier.Note(folder.string());
  earlier.RemoveIfMade();
  EXPECT_TRUE(fs::exists(folder));

  fs::remove(folder);
  MadeFolder kept;
  kept.Note(folder.string());
  fs::create_directory(folder);
  kept.Keep();
  kept.RemoveIfMade();
  EXPECT_TRUE(fs::exists(folder));
}

}  // namespace
}  // namespace morvex
