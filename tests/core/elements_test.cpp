// The periodic table the input checks an Atom line against and fills a short
// Atom line from.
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

TEST(Elements, DataOfTheDopantsAndTargets) {
  // The isotope an implanter selects, and the Debye temperatures of the solids.
  struct Case { int z; double mass, debye; bool measured; };
  for (const Case& c : {Case{5, 11.009305, kUnmeasuredDebyeTemperature, false}, Case{14, 27.976927, 645, true},
                        Case{15, 30.973762, kUnmeasuredDebyeTemperature, false}, Case{32, 73.921178, 374, true},
                        Case{33, 74.921595, 282, true}, Case{49, 114.903879, 108, true},
                        Case{51, 120.903812, 211, true}, Case{92, 238.050788, 207, true}}) {
    const ElementData e = ElementDataOf(c.z);
    EXPECT_EQ(e.z, c.z);
    EXPECT_DOUBLE_EQ(e.mass, c.mass) << c.z;
    EXPECT_DOUBLE_EQ(e.debyeTemperature, c.debye) << c.z;
    EXPECT_EQ(e.debyeMeasured, c.measured) << c.z;
  }
  EXPECT_EQ(ElementDataOf(0).z, 0);
  EXPECT_EQ(ElementDataOf(kLastTabulatedElement + 1).z, 0);
}

TEST(Elements, MassesRiseWithZExceptWhereNatureInverts) {
  // A row written out of place breaks the rise; the table's isotopes invert
  // it only at Ar/K, Co/Ni, Se/Br, Te/I and Th/Pa.
  for (int z = 2; z <= kLastTabulatedElement; ++z) {
    const bool inverted = z == 19 || z == 28 || z == 35 || z == 53 || z == 91;
    const double step = ElementDataOf(z).mass - ElementDataOf(z - 1).mass;
    EXPECT_EQ(step < 0.0, inverted) << ElementSymbol(z);
    EXPECT_LT(step, 13.0) << ElementSymbol(z);
    EXPECT_GT(ElementDataOf(z).debyeTemperature, 0.0) << ElementSymbol(z);
  }
}

}  // namespace
}  // namespace morvex
