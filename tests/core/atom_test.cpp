/*
 * Tests Species and Atom: how a symbol fits a three-byte field, which fields Species equality
 * compares, the guards of the Species constructor, the stream forms of a Species and a default
 * Atom, and what an Atom takes from a LatticeAtom.
 */
#include "core/atom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace morvex {
namespace {

TEST(Species, SymbolStorage) {
  struct Case { const char* in; char c0, c1; };
  // "Abc" is cut to its first two letters and "H" leaves a zero second byte; the third byte stays
  // zero.
  for (const Case& c : {Case{"Si", 'S', 'i'}, Case{"H", 'H', 0}, Case{"Abc", 'A', 'b'}}) {
    Species s(c.in, 1.0, 1, 0.0);
    EXPECT_EQ(s.Symbol[0], c.c0);
    EXPECT_EQ(s.Symbol[1], c.c1);
    EXPECT_EQ(s.Symbol[2], 0);
  }
}

TEST(Species, EqualityAndDefaults) {
  Species d;
  EXPECT_STREQ(d.SymbolText(), "H");
  EXPECT_EQ(d.Z, 1);
  EXPECT_EQ(d.W, 1.0);
  // Equality ignores the Debye temperature (645 against 100) but not the mass (28.086 against
  // 28.087).
  EXPECT_EQ(Species("Si", 28.086, 14, 645), Species("Si", 28.086, 14, 100));
  EXPECT_FALSE(Species("Si", 28.086, 14, 645) == Species("Si", 28.087, 14, 645));
  Species edge("No", 0.001, 102, 0);
  EXPECT_EQ(edge.Z, 102);
}

TEST(SpeciesDeath, GuardsInput) {
  // Z 103, a zero mass and a lowercase first letter each end the process with kConsistencyStatus
  // truncated to 8 bits.
  EXPECT_EXIT(Species("X", 1.0, 103, 0), testing::ExitedWithCode(kConsistencyStatus & 0xFF), "atom.cpp");
  EXPECT_EXIT(Species("X", 0.0, 5, 0), testing::ExitedWithCode(kConsistencyStatus & 0xFF), "atom.cpp");
  EXPECT_EXIT(Species("x", 1.0, 5, 0), testing::ExitedWithCode(kConsistencyStatus & 0xFF), "TC\\[0\\]>='A'");
}

TEST(Species, TextForms) {
  std::istringstream is("Si 14 28.086 645");
  Species s;
  is >> s;
  EXPECT_EQ(s, Species("Si", 28.086, 14, 645));
  std::ostringstream os;
  os << s;
  // TAmp prints 0 because nothing has set an amplitude for a species just read.
  EXPECT_EQ(os.str(), "[Si]\tW =    28.086 amu, Z =  14, TDebye =   645 K, TAmp =          0 A\n");
}

TEST(Atom, DefaultPrintedForm) {
  std::ostringstream os;
  os << Atom();
  EXPECT_EQ(os.str(),
            "[0]\tR   (         0,         0,         0 )\n"
            "Energy: 0 (eV)\n"
            "Dir (         1,         0,         0 )\n"
            "Abs (         0,         0,         0 )\n"
            "Org (         0,         0,         0 )\n"
            " Ghi = 0.1\n"
            "LATTICE ATOM\n\n");
}

TEST(Atom, StatesAndLatticePart) {
  EXPECT_STREQ(StateName[0], "LATTICE ATOM");
  EXPECT_STREQ(StateName[ION_NOT_FOLLOWED], "ION NOT FOLLOWED");
  EXPECT_STREQ(StateName[PHONON_EXCITED], "PHONON EXCITED");
  LatticeAtom l(2, 3, 1.0, 2.0, 3.0, 4, 0.25);
  EXPECT_EQ(l.Element1, 2);
  EXPECT_EQ(l.Element2, 4);
  // The Atom takes site 3 and position (1, 2, 3) but has weight 1.0, not 0.25, and Ghi 0.1.
  Atom a(l);
  EXPECT_EQ(a.Site, 3);
  EXPECT_EQ(a.Position, Vector(1, 2, 3));
  EXPECT_EQ(a.Weight, 1.0);
  EXPECT_EQ(a.Ghi, 0.1);
  // Equal despite a different site, second element and last argument.
  EXPECT_TRUE(l == LatticeAtom(2, 0, 1.0, 2.0, 3.0, 0, 1.0));
}

}  // namespace
}  // namespace morvex
