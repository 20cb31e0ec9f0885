/*
 * Checks how a parsed sweep grid becomes cases and how each case rewrites a base input. Grid
 * parses the grid text, and ExpandCases gives one numbered, labelled case per combination of axis
 * values. CaseInput then writes that case's input from the base text. Input the base cannot take
 * is refused with a SweepError.
 */
#include "farm/sweep_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex {
namespace {

// A two-layer base whose layer one ends at 50, where layer two starts; an oxide axis resizes
// exactly these two values, and energy, tilt, count, FreshTarget and HSTFile are values a case
// replaces.
const std::string kOxideBase =
    "Atom B 5 11.009 1480\n"
    "Atom Si 14 28.086 645\n"
    "Atom F 9 18.998 300\n"
    "XMin 0\n"
    "XMax 50\n"
    "NextLayer\n"
    "XMin 50\n"
    "XMax 1e9\n"
    "ENERGY 15000\n"
    "Tha 7\n"
    "Phi -23\n"
    "NumberOfImplants 1000\n"
    "FreshTarget Off\n"
    "HSTFile[ b15k ]\n";

// The base line is prepended because the parser refuses a grid without one.
SweepGrid Grid(const std::string& text) { return ParseSweepGrid("base: b.in\n" + text, "t.grid"); }

// With ions 0 the base's NumberOfImplants stays, as the oxide test checks.
std::string Input(const SweepCase& c, long ions = 0) {
  return CaseInput({.baseText = kOxideBase, .baseName = "b.in", .sweepCase = c, .ions = ions});
}

TEST(SweepCases, GridRunsFirstAxisSlowestWithNumberedLabelledFolders) {
  // Axes come out in the grid's own order, not as written: species slowest, then energy, tilt
  // fastest. So case 2 is B at 5 keV tilt 7, case 3 moves to 15 keV, and 2 × 2 × 3 gives 12 cases.
  const std::vector<SweepCase> cases = ExpandCases(Grid("tilt_deg: 0 7\nspecies: B BF2\nenergy_keV: 5 15 30\n"));
  ASSERT_EQ(cases.size(), 12u);
  EXPECT_EQ(cases[0].Folder(), "001_B_5keV_tilt0");
  EXPECT_EQ(cases[1].Folder(), "002_B_5keV_tilt7");
  EXPECT_EQ(cases[2].Folder(), "003_B_15keV_tilt0");
  EXPECT_EQ(cases[11].Folder(), "012_BF2_30keV_tilt7");
  EXPECT_EQ(cases[11].number, 12);
  EXPECT_EQ(cases[11].Value(Axis::kSpecies), "BF2");
  EXPECT_EQ(cases[11].Value(Axis::kDose), "");
  // No axis: one case, the base as it is.
  EXPECT_EQ(ExpandCases(Grid("")).size(), 1u);
  EXPECT_EQ(ExpandCases(Grid(""))[0].Folder(), "001");
}

TEST(SweepCases, FolderNamesKeepOnlySafeCharacters) {
  // The slash and the space become underscores while dots and the minus sign stay, so the label
  // holds no path separator.
  SweepCase c{.number = 7, .settings = {{Axis::kSpecies, "B/../x y"}, {Axis::kTwist, "-22.5"}}};
  EXPECT_EQ(c.Folder(), "007_B_.._x_y_twist-22.5");
}

TEST(SweepCases, InputReplacesTheBaseValuesAndStartsFresh) {
  const std::vector<SweepCase> cases =
      ExpandCases(Grid("species: BF2\nenergy_keV: 2.5\ntilt_deg: 0\ndose_cm2: 1e15\ntemperature_K: 77\n"));
  const std::string in = Input(cases[0], 200);
  for (const char* gone : {"ENERGY 15000", "Tha 7", "NumberOfImplants 1000", "FreshTarget Off", "b15k"})
    EXPECT_EQ(in.find(gone), std::string::npos) << gone << "\n" << in;
  // BF2 becomes a Projectiles line and 2.5 keV becomes ENERGY 2500; Phi stays because no twist
  // axis was given.
  for (const char* set : {"Projectiles 1 3 3 0\n", "ENERGY 2500\n", "Tha 0\n", "Dose 1e15\n", "Temperature 77\n",
                          "NumberOfImplants 200\n", "FreshTarget On\n", "HSTFile[ case ]\n", "Phi -23\n"})
    EXPECT_NE(in.find(set), std::string::npos) << set << "\n" << in;
}

TEST(SweepCases, OxideMovesTheEndOfLayerOneAndTheStartOfLayerTwo) {
  const std::string in = Input(ExpandCases(Grid("oxide_nm: 10\n"))[0]);
  // oxide_nm 10 writes 100 both as layer one's XMax and as layer two's XMin.
  EXPECT_NE(in.find("XMin 0\nXMax 100\nNextLayer\nXMin 100\nXMax 1e9\n"), std::string::npos) << in;
  // Ions not given: the base's count stays.
  EXPECT_NE(in.find("NumberOfImplants 1000\n"), std::string::npos) << in;
}

TEST(SweepCases, RefusesCasesTheBaseCannotTake) {
  const struct {
    std::string base;
    std::string grid;
    const char* message;
  } kCases[] = {
      {kOxideBase, "species: As\n", "has no \"Atom As ...\" line"},
      {"Atom B 5 11 1480\nXMax 1e9\n", "oxide_nm: 5\n", "has no screen oxide to resize"},
      {kOxideBase + "NextSimulation\nENERGY 5000\n", "energy_keV: 5\n", "holds several simulations"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    const SweepCase sc = ExpandCases(Grid(c.grid))[0];
    try {
      CaseInput({.baseText = c.base, .baseName = "b.in", .sweepCase = sc, .ions = 0});
      ADD_FAILURE() << "accepted";
    } catch (const SweepError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace morvex
