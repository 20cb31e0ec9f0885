/*
 * Checks ReadLoadPairs on small "load" texts: each case gives the text, the host, count and line
 * triples it must return, and pieces of the messages it must write. Counts must be whole numbers
 * from 0 to 99; a zero count is dropped without a message, while a refused pair is reported and
 * skipped and the pairs after it are still read.
 */
#include "farm/load_file.h"

#include <gtest/gtest.h>

#include <sstream>

namespace morvex {
namespace {

// line is the line on which the pair's count stands, which may differ from the host's line; an
// empty reported means no message may be written at all.
struct LoadCase {
  std::string text;
  std::vector<LoadPair> pairs;
  std::vector<const char*> reported;  // what the messages must hold, in order
};

TEST(LoadFile, PairsAndRefusedCounts) {
  const LoadCase cases[] = {
      {"node1 4\n", {{"node1", 4, 1}}, {}},
      {"a 60 b 50\n", {{"a", 60, 1}, {"b", 50, 1}}, {}},  // the total is the farm's business
      {"node1 0\nnode2 +3\n", {{"node2", 3, 2}}, {}},
      {"node1\n  4\n", {{"node1", 4, 2}}, {}},  // a pair may span lines: the count's line is named
      {"", {}, {}},
      // A negative count once lowered the running total and let a later one overrun the task-id table.
      {"nohost -1000\nnohost 1050\n", {}, {"line 1: ", "is -1000, outside 0 to 99", "line 2: ", "is 1050"}},
      {"big 2147483647\nbig 2147483647\n", {}, {"line 1: ", "line 2: "}},
      {"big 99999999999999999999\n", {}, {"line 1: ", "outside 0 to 99"}},
      {"huge -99999999999999999999\n", {}, {"line 1: ", "outside 0 to 99"}},
      {"node1 100\nnode2 99\n", {{"node2", 99, 2}}, {"line 1: ", "is 100"}},
      {"node1 many\nnode2 2\n", {{"node2", 2, 2}}, {"line 1: ", "\"many\", not a whole number"}},
      {"node1 4x\nnode1 1.5\n", {}, {"line 1: ", "\"4x\"", "line 2: ", "\"1.5\""}},
      {"node1 2\nnode2\n", {{"node1", 2, 1}}, {"line 2: ", "node2\" has no number of workers"}},
      {std::string(300, 'h') + " 1\nnode1 1\n", {{"node1", 1, 2}}, {"line 1: ", "longer than 255"}},
  };
  for (const LoadCase& c : cases) {
    std::istringstream in(c.text);
    std::ostringstream messages;
    const std::vector<LoadPair> pairs = ReadLoadPairs(in, messages);
    SCOPED_TRACE(c.text);
    ASSERT_EQ(pairs.size(), c.pairs.size()) << messages.str();
    for (size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(pairs[i].host, c.pairs[i].host);
      EXPECT_EQ(pairs[i].count, c.pairs[i].count);
      EXPECT_EQ(pairs[i].line, c.pairs[i].line);
    }
    // Each search starts where the previous piece was found, so the pieces must appear in the
    // listed order; once one is missing, every later search also returns npos and fails.
    size_t at = 0;
    for (const char* piece : c.reported) {
      at = messages.str().find(piece, at);
      EXPECT_NE(at, std::string::npos) << piece << " in\n" << messages.str();
    }
    if (c.reported.empty()) {
      EXPECT_EQ(messages.str(), "");
    }
    std::istringstream lines(messages.str());
    // Whatever is reported, each message line must begin with this prefix: rfind from position 0
    // can match only at the very start.
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("# Error: \"load\", line ", 0), 0u) << line;
  }
}

}  // namespace
}  // namespace morvex
