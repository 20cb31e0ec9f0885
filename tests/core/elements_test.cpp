// The table of element symbols the input checks an Atom line against.
#include "core/elements.h"

#include <gtest/gtest.h>

namespace morvex {
namespace {

TEST(Elements, EachSymbolBelongsToOneAtomicNumber) {
  // A symbol written twice or out of place would take another Z back.
  for (int z = 1; z <= kLastElement; ++z) {
    const std::string symbol = ElementSymbol(z);
    ASSERT_FALSE(symbol.empty()) << z;
    EXPECT_EQ(ElementNumber(symbol), z) << symbol;
  }
  struct Case { const char* symbol; int z; };
  for (const Case& c : {Case{"H", 1}, Case{"B", 5}, Case{"F", 9}, Case{"Si", 14}, Case{"P", 15}, Case{"Ge", 32},
                        Case{"As", 33}, Case{"In", 49}, Case{"Sb", 51}, Case{"W", 74}, Case{"U", 92}})
    EXPECT_EQ(ElementNumber(c.symbol), c.z) << c.symbol;
}

TEST(Elements, WordsThatAreNoSymbol) {
  EXPECT_EQ(ElementSymbol(0), "");
  EXPECT_EQ(ElementSymbol(kLastElement + 1), "");
  for (const char* word : {"", "Bo", "SI", "si", "Xx", "Sii"}) EXPECT_EQ(ElementNumber(word), 0) << word;
  EXPECT_EQ(ElementNumberAnyCase("SI"), 14);
  EXPECT_EQ(ElementNumberAnyCase("sb"), 51);
  EXPECT_EQ(ElementNumberAnyCase("Bo"), 0);
}

}  // namespace
}  // namespace morvex
