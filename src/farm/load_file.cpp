/*
 * Reads the "load" file as a stream of white-space separated tokens, taken two at a time as a host
 * and its number of workers. Tokens keeps the line of each token, so that Report can name the line
 * of the faulty host or count. A pair with a bad count or an over-long host name is reported and
 * skipped, and reading goes on; a host left without a count ends the reading.
 */
#include "farm/load_file.h"

#include <cctype>
#include <charconv>
#include <istream>
#include <ostream>

namespace morvex {

namespace {

// Longest host name that PVM takes.
constexpr size_t kMaxHostName = 255;

struct Token {
  std::string text;
  int line = 0;
};

class Tokens {
 public:
  explicit Tokens(std::istream& in) : in_(in) {}

  // Skips white space, counting newlines, then gathers one token. The newline that ends a token is
  // counted here, since the next call never sees it again. Returns false once only white space or
  // nothing is left.
  bool Next(Token& t) {
    int c = in_.get();
    while (c != EOF && std::isspace(c)) {
      if (c == '\n') ++line_;
      c = in_.get();
    }
    if (c == EOF) return false;
    t.text.clear();
    t.line = line_;
    while (c != EOF && !std::isspace(c)) {
      t.text.push_back(static_cast<char>(c));
      c = in_.get();
    }
    if (c == '\n') ++line_;
    return true;
  }

 private:
  std::istream& in_;
  int line_ = 1;
};

// The count as written, when it is a whole number; an optional sign is taken
// as a C reader takes it.
bool ParseCount(const std::string& text, long long& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range) {
    // An overflowing count is still a whole number, so it is set outside 0 to kWorkerLimit - 1 and
    // the range check reports it: for example "99999999999999999999" becomes kWorkerLimit.
    value = (first != last && *first == '-') ? -1 : kWorkerLimit;  // far out of range either way
    return end == last;
  }
  return error == std::errc() && end == last;
}

void Report(std::ostream& messages, int line, const std::string& problem) {
  messages << "# Error: \"load\", line " << line << ": " << problem
           << "; this pair is skipped. Write a host name and its number of workers, from 0 to "
           << kWorkerLimit - 1 << ", on each line.\n";
}

}  // namespace

std::vector<LoadPair> ReadLoadPairs(std::istream& in, std::ostream& messages) {
  std::vector<LoadPair> pairs;
  Tokens tokens(in);
  Token host, count;
  while (tokens.Next(host)) {
    // A host in last place without a count stops the reading; the pairs read before it are kept.
    if (!tokens.Next(count)) {
      Report(messages, host.line, "the host \"" + host.text + "\" has no number of workers");
      break;
    }
    if (host.text.size() > kMaxHostName) {
      Report(messages, host.line, "a host name longer than " + std::to_string(kMaxHostName) + " characters");
      continue;
    }
    long long value = 0;
    if (!ParseCount(count.text, value)) {
      Report(messages, count.line,
             "the number of workers for " + host.text + " is \"" + count.text + "\", not a whole number");
      continue;
    }
    if (value < 0 || value >= kWorkerLimit) {
      Report(messages, count.line,
             "the number of workers for " + host.text + " is " + count.text + ", outside 0 to " +
                 std::to_string(kWorkerLimit - 1) + " (at most " + std::to_string(kWorkerLimit - 1) +
                 " workers start per simulation)");
      continue;
    }
    // A count of 0 is valid but starts no worker, so no pair is kept.
    if (value == 0) continue;
    pairs.push_back({host.text, static_cast<int>(value), count.line});
  }
  return pairs;
}

}  // namespace morvex
