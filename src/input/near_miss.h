// Words of an input file that are not keywords but look like mistyped ones:
// the reader skips free text, so a typo in a keyword would otherwise leave its
// default in force without a word.
#pragma once

#include <string>

#include "core/list.h"
#include "input/token.h"

namespace morvex {

// Edits (insertions, deletions, substitutions, swaps of neighbours) that turn
// one word into the other, letter case ignored.
int EditDistance(const std::string& a, const std::string& b);

// The keyword the word resembles, or nullptr: the same name in other capitals;
// or, for names of six letters or more, up to two edits away (one for a word
// of five letters or fewer) with the same first letter. Shorter names are too close to common words to match on
// edits. Among several, the closest, then the first registered.
const Token* ResembledKeyword(const std::string& word, const List<Token>& keywords);

}  // namespace morvex
