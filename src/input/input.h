// The input file reader: keywords are registered with their value kind and
// target, then the file is scanned once and every value stored in place. The
// same keyword list writes the parameter report.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "core/list.h"
#include "input/token.h"
#include "target/layer_record.h"

namespace morvex {

// The real lists have one slot per layer (kMaxLayers) and the integer lists
// one per species.
constexpr int N_ATOMS = 10;

class Input {
 public:
  explicit Input(const std::string& fileName) : fileName_(fileName) {}

  // Appends a keyword; names are unique and at most 24 characters.
  void Register(const char* name, TokenType type, void* target, void* record = nullptr);
  // A TYPE_TEXT keyword with the capacity of its buffer (terminating zero included).
  void RegisterText(const char* name, char* target, std::size_t size);

  // Reads the whole file; returns the number of keyword occurrences recognised.
  // Ends the process on a syntax error of the file.
  int ReadParameters();
  // Writes every keyword with its current value to the file; -1 when it cannot be created.
  int WriteParameters();

  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  const std::string& FileName() const { return fileName_; }
  List<Token>& Keywords() { return keywords_; }

 private:
  void ReadValue(std::istream& is, const Token& t);

  List<Token> keywords_;
  std::string fileName_;
};

}  // namespace morvex
