// Records kept on disk past a small buffer: read back whole and in order from
// any record on, cleared for the next simulation, and a folder that cannot
// hold them ends the run with the reason.
#include "output/record_spool.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace morvex {
namespace {

struct Point {
  double x;
  long index;
};

TEST(RecordSpool, ReadsBackEveryRecordInOrderAcrossTheBufferAndTheFile) {
  test::TempDir dir;
  SetSpoolFolder(dir.Path());
  RecordSpool<Point> spool;
  // Far more than the buffer holds, so most records come back from the file.
  constexpr long kCount = 100000;
  for (long i = 0; i < kCount; ++i) spool.push_back({0.5 * i, i});
  EXPECT_EQ(spool.size(), static_cast<std::size_t>(kCount));
  for (long from : {0L, 1L, 4095L, kCount / 2, kCount - 1, kCount}) {
    long next = from;
    spool.ForEach(static_cast<std::size_t>(from), [&](const Point& p) {
      ASSERT_EQ(p.index, next);
      ASSERT_EQ(p.x, 0.5 * next);
      ++next;
    });
    EXPECT_EQ(next, kCount) << "from " << from;
  }
  // The file has no name: nothing is left in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  spool.clear();
  EXPECT_TRUE(spool.empty());
  spool.push_back({7.0, 7});
  int seen = 0;
  spool.ForEach(0, [&](const Point& p) {
    EXPECT_EQ(p.index, 7);
    ++seen;
  });
  EXPECT_EQ(seen, 1);
  SetSpoolFolder("");
}

TEST(RecordSpool, AFolderThatCannotHoldThemEndsTheRunWithTheReason) {
  test::TempDir dir;
  dir.Write("file", "");
  EXPECT_EXIT(
      {
        SetSpoolFolder(dir.File("file"));
        RecordSpool<Point> spool;
        for (long i = 0; i < 100000; ++i) spool.push_back({0.0, i});
      },
      testing::ExitedWithCode(301 & 0xFF), "# Error: RecordSpool, Can't write .* into .*/file \\(Not a directory\\)");
  EXPECT_EXIT(
      {
        SetSpoolFolder(dir.Path());
        test::LimitFileSize(4096);
        RecordSpool<Point> spool;
        for (long i = 0; i < 100000; ++i) spool.push_back({0.0, i});
      },
      testing::ExitedWithCode(301 & 0xFF), "\\(File too large\\)");
}

}  // namespace
}  // namespace morvex
