#include "farm/total_time.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace morvex {
namespace {

using test::InFolder;

TEST(TotalTime, AppendsOneLinePerRun) {
  test::TempDir dir;
  InFolder here(dir.Path());
  const std::time_t start = std::time(nullptr) - 42;
  EXPECT_TRUE(AppendTotalTime(start, "a.in"));
  EXPECT_TRUE(AppendTotalTime(start, "b.in"));
  const std::string text = test::ReadFile("Total_time");
  EXPECT_TRUE(text.rfind(" Elapsed time :       4", 0) == 0) << text;
  EXPECT_NE(text.find(" sec.\t\ta.in\n Elapsed time : "), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n');
}

// A line that cannot be written is said, not lost without a word (a folder in
// the way stops root as well as anyone).
TEST(TotalTime, ALineThatCannotBeWrittenIsReported) {
  test::TempDir dir;
  InFolder here(dir.Path());
  std::filesystem::create_directory("Total_time");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(AppendTotalTime(std::time(nullptr), "a.in"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "# Error: the elapsed time of a.in could not be added to Total_time (Is a directory); the results are "
            "written, only this line is missing: check the rights and the free space of the run folder\n");
}

}  // namespace
}  // namespace morvex
