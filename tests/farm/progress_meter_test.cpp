#include "farm/progress_meter.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace morvex {
namespace {

TEST(ProgressLine, SaysDoneOfTotalRateElapsedAndTimeLeft) {
  struct Case {
    ProgressPoint point;
    const char* line;
  } cases[] = {
      {{2000, 10000, 13.0}, "# Progress: 2000 of 10000 ions (20 %), 154 ions/s, 13 s elapsed, about 52 s left"},
      {{100, 10000, 20.0}, "# Progress: 100 of 10000 ions (1 %), 5 ions/s, 20 s elapsed, about 33 min 00 s left"},
      {{1, 1000, 3600.0}, "# Progress: 1 of 1000 ions (0 %), 0.000278 ions/s, 1 h 00 min elapsed, about 999 h 00 min left"},
      {{999, 1000, 10.0}, "# Progress: 999 of 1000 ions (99 %), 99.9 ions/s, 10 s elapsed, under 1 s left"},
      {{0, 50, 3.0}, "# Progress: 0 of 50 ions (0 %), 0 ions/s, 3 s elapsed, time left not known yet"},
      {{50, 50, 75.0}, "# Progress: 50 of 50 ions (100 %), 0.667 ions/s, 1 min 15 s elapsed, done"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.point), c.line);
}

// Seconds and ions of the calls, and the lines written.
std::vector<std::string> Feed(ProgressMeter& meter, const std::vector<std::pair<double, unsigned int>>& calls) {
  std::vector<std::string> written;
  for (auto [seconds, done] : calls) {
    const std::string text = meter.Update(done, seconds);
    if (!text.empty()) written.push_back(text);
  }
  return written;
}

TEST(ProgressMeter, ALogGetsALineEveryTenthOrEvery30Seconds) {
  ProgressMeter meter({.total = 1000, .terminal = false, .startSeconds = 100.0});
  // Tenths at 100, 200 (and 350 jumps two at once: one line); a slow stretch
  // from 350 gets a line after 30 s without a new tenth.
  const auto lines = Feed(meter, {{101, 50}, {102, 99}, {103, 100}, {104, 150}, {105, 200}, {106, 350},
                                  {130, 360}, {136.5, 370}, {137, 380}, {167, 390}});
  ASSERT_EQ(lines.size(), 5u);
  const std::regex plain(R"(# Progress: \d+ of 1000 ions \(\d+ %\), [0-9.e+-]+ ions/s, .+ elapsed, about .+ left\n)");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, plain)) << line;
  EXPECT_NE(lines[0].find(" 100 of 1000"), std::string::npos);
  EXPECT_NE(lines[2].find(" 350 of 1000"), std::string::npos);
  EXPECT_NE(lines[3].find(" 370 of 1000"), std::string::npos);
  EXPECT_NE(lines[4].find(" 390 of 1000"), std::string::npos);
  // The last line comes once, with "done"; nothing again when it was the last one written.
  EXPECT_EQ(meter.Finish(1000, 200.0), "# Progress: 1000 of 1000 ions (100 %), 10 ions/s, 1 min 40 s elapsed, done\n");
  ProgressMeter whole({.total = 10, .terminal = false, .startSeconds = 0.0});
  ASSERT_EQ(Feed(whole, {{1, 10}}).size(), 1u);
  EXPECT_EQ(whole.Finish(10, 1.0), "");
}

TEST(ProgressMeter, ATerminalLineIsRewrittenInPlaceAFewTimesASecond) {
  ProgressMeter meter({.total = 1000, .terminal = true, .startSeconds = 0.0});
  const auto lines = Feed(meter, {{0.01, 1}, {0.1, 2}, {0.2, 3}, {0.3, 4}, {0.4, 5}, {0.6, 6}});
  ASSERT_EQ(lines.size(), 3u);  // at 0.01, 0.3 and 0.6 s
  for (const std::string& line : lines) {
    EXPECT_EQ(line.front(), '\r');
    EXPECT_EQ(line.find('\n'), std::string::npos) << "a line in place never ends";
    EXPECT_EQ(line.substr(line.size() - 3), "\033[K");
  }
  // Cleared for the ion lines, drawn again at the next update whatever the time.
  EXPECT_EQ(meter.Clear(), "\r\033[K");
  EXPECT_EQ(meter.Clear(), "");
  EXPECT_NE(meter.Update(7, 0.61), "");
  EXPECT_EQ(meter.Finish(1000, 1.0).back(), '\n');
}

}  // namespace
}  // namespace morvex
