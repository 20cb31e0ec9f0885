/*
 * Splits an input text into white-space-delimited words, recording each word's line and whether
 * its line begins with '#'. It also reads a word's leading number and reports how far it extends,
 * so a caller can tell a bare number from one with text glued on.
 */
#include "input/words.h"

#include <cctype>
#include <charconv>
#include <system_error>

namespace morvex {

namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Each newline passed while skipping blanks advances the line and resets the per-line state, so
// the next word is the first of its line.
bool WordReader::Next(Word& w) {
  while (at_ < text_.size() && IsBlank(text_[at_])) {
    if (text_[at_] == '\n') {
      ++line_;
      wordsOnLine_ = 0;
      noteLine_ = false;
    }
    ++at_;
  }
  if (at_ >= text_.size()) return false;
  const std::size_t begin = at_;
  while (at_ < text_.size() && !IsBlank(text_[at_])) ++at_;
  w.text.assign(text_, begin, at_ - begin);
  w.line = line_;
  // Only the first word of a line sets the note flag; later words on that line inherit it.
  if (wordsOnLine_++ == 0) noteLine_ = w.text[0] == '#';
  w.inNote = noteLine_;
  return true;
}

// Advancing a copy leaves this reader's position, line and note state unchanged.
bool WordReader::Peek(Word& w) const {
  WordReader copy = *this;
  return copy.Next(w);
}

// "12keV" gives 12, end 2, GLUED; "1.5e" gives 1.5, end 3, GLUED; "abc" and "." give WORD with end
// 0; "1e999" gives OUT_OF_RANGE.
NumberText ReadNumber(const std::string& text, double& value, std::size_t& end) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) {
    end = 0;
    return NumberText::WORD;
  }
  // An exponent counts only when digits follow it: "2e" is 2 and a glued "e".
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < n && IsDigit(text[j])) {
      while (j < n && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  end = i;
  // from_chars takes no leading '+'.
  const std::size_t first = text[0] == '+' ? 1 : 0;
  const auto result = std::from_chars(text.data() + first, text.data() + i, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) return NumberText::OUT_OF_RANGE;
  if (result.ec != std::errc() || result.ptr != text.data() + i) return NumberText::WORD;
  return i == n ? NumberText::NUMBER : NumberText::GLUED;
}

}  // namespace morvex
