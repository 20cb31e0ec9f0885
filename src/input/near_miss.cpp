#include "input/near_miss.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace morvex {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits allowed for a name of this length: names of up to five letters (Tha,
// Dose, pE, Therm) match only in other capitals, as "the", "done" or "there"
// are near them.
int AllowedEdits(std::size_t nameLength) { return nameLength <= 5 ? 0 : 2; }

// Words up to this length are allowed one edit only.
constexpr std::size_t kShortWord = 5;

}  // namespace

int EditDistance(const std::string& a, const std::string& b) {
  const std::size_t n = a.size(), m = b.size();
  // Three rows of the optimal string alignment distance.
  std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    current[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= m; ++j) {
      const int cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    before.swap(previous);
    previous.swap(current);
  }
  return previous[m];
}

const Token* ResembledKeyword(const std::string& word, const List<Token>& keywords) {
  const Token* best = nullptr;
  int bestDistance = 3;
  for (const Token& t : keywords) {
    const std::size_t length = std::strlen(t.name);
    // A length gap beyond the allowed edits needs no alignment.
    int allowed = AllowedEdits(length);
    // A short word two edits away is another word ("every" from ENERGY).
    if (allowed > 1 && word.size() <= kShortWord) allowed = 1;
    const int gap = static_cast<int>(word.size()) - static_cast<int>(length);
    if (gap > allowed || -gap > allowed) continue;
    if (allowed > 0 && Lower(word[0]) != Lower(t.name[0])) continue;
    const int d = EditDistance(word, t.name);
    if (d > allowed || (d == 0 && word == t.name)) continue;
    if (d < bestDistance) {
      best = &t;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace morvex
