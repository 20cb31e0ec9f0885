// The file "load": which hosts the master starts its workers on, and how
// many on each.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace morvex {

// Workers of one simulation stay below this number.
constexpr int kWorkerLimit = 100;

// One host and the number of workers to start there.
struct LoadPair {
  std::string host;
  int count = 0;
  int line = 0;  // line of the count in "load", from 1
};

// The pairs of "load" (white-space separated host and count tokens), in
// file order, without those of count 0. A count that is not a whole number
// from 0 to kWorkerLimit - 1, a host name longer than 255 characters or a
// host without its count is reported on `messages` with its line and skipped.
std::vector<LoadPair> ReadLoadPairs(std::istream& in, std::ostream& messages);

}  // namespace morvex
