// The words of an input file with the line each stands on, and the reading
// of a word as a number: the reader needs both to say where a value is wrong.
#pragma once

#include <cstddef>
#include <string>

namespace morvex {

// One white-space-delimited word of the file.
struct Word {
  std::string text;
  int line = 0;           // from 1
  bool inNote = false;    // the first word of its line begins with '#'
};

// Reads the words of a text in order; the text must outlive the reader.
class WordReader {
 public:
  explicit WordReader(const std::string& text) : text_(text) {}

  // The next word; false at the end of the text.
  bool Next(Word& w);
  // The word that Next would give, without taking it.
  bool Peek(Word& w) const;
  // The line of the last word taken.
  int Line() const { return line_; }

 private:
  const std::string& text_;
  std::size_t at_ = 0;
  int line_ = 1;
  bool noteLine_ = false;
  int wordsOnLine_ = 0;
};

// What a word holds when read as a number.
enum class NumberText {
  NUMBER,        // the whole word is a number
  WORD,          // it does not begin as a number
  GLUED,         // a number followed by other characters (a unit, a comma)
  OUT_OF_RANGE,  // a number beyond a double
};

// Reads the word as the classic-locale number grammar: optional sign, digits
// with an optional decimal point, optional exponent (no inf, nan or hex).
// `end` receives the length of the number part.
NumberText ReadNumber(const std::string& text, double& value, std::size_t& end);

}  // namespace morvex
