// Inputs a new user or an attacker gives the program: each is refused before
// any ion or plot with its status and a message naming the line and the fix,
// and none of them writes outside the run folder or runs a command.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace morvex {
namespace {

struct Hostile {
  const char* what;
  std::string input;  // the text of "t.in", or a path to give instead when it begins with '/'
  int status;
  std::string message;
};

TEST(HostileInputs, AreRefusedBeforeAnyIonWithLineAndFix) {
  std::string simulations;
  for (int i = 0; i < 100000; ++i) simulations += "NextSimulation\n";
  const Hostile cases[] = {
      {"a zero wafer normal", "ABC 0 0 0\n", 622,
       "# Error: Input::ReadParameters, t.in line 1: ABC 0 0 0 is not a direction: a zero vector points nowhere; give "
       "the direction in crystal axes as small numbers in the same ratio (ABC 1 0 0, 1 1 0 or 1 1 1)"},
      {"a zero beam", "Miller 1\nDIR 0 0 0\n", 622, "t.in line 2: DIR 0 0 0 is not a direction"},
      {"a beam beyond a double", "Miller 1\nDIR 1e300 1e300 1e300\n", 622,
       "t.in line 2: DIR 1e+300 1e+300 1e+300 is not a direction: its length is beyond what a double holds"},
      {"a flat along the normal", "ABC 1 0 0\nFLAT 1 0 0\n", 500,
       "# Error: ReadInput, t.in ABC 1 0 0 (line 1) and FLAT 1 0 0 (line 2) make no crystal frame: they are 0 "
       "degrees apart, not 90"},
      {"histograms out of the run folder", "HSTFile[ /../../escaped ]\n", 618,
       "# Error: ReadInput, t.in line 1: HSTFile[ /../../escaped ]: the name begins the names of the histogram files "
       "inside the output folder, so it is one file name, without '/' and not \".\" or \"..\""},
      {"a histogram name too long", "HSTFile[ " + std::string(250, 'h') + " ]\n", 618,
       "the name has 250 bytes, and the longest file made from it would have 270 where a file system allows 255"},
      {"a command in a gnuplot text", "GPInit[ system(\"touch owned\") ]\n", 624,
       "# Error: morvex, t.in line 1: GPInit[ system(\"touch owned\") ] holds \"system\", which runs a program. The "
       "gnuplot texts of an input go to gnuplot as they stand"},
      {"a file written by a gnuplot text", "Dose 1e14\nGPPlotDamage[ ; set out 'x.png' ]\n", 624,
       "t.in line 2: GPPlotDamage[ ; set out 'x.png' ] holds \"set out\" (set output), which writes the plot into a "
       "file of its choosing"},
      {"too many simulations", simulations, 625,
       "t.in line 1000: NextSimulation begins simulation 1001, but a run holds at most 1000 simulations"},
      {"an endless input", "/dev/zero", 625, "/dev/zero holds more than 16777216 bytes (16 MB)"},
      // What a new user writes: each would run the wrong physics in silence.
      {"an energy meant in keV", "Dose 1e14\nENERGY 15\n", 622,
       "t.in line 2: ENERGY 15 is read in eV, and 15 eV is below 100 eV, lower than any implant"},
      {"a depth with an energy unit", "ENERGY 15 keV\nXMax 5 keV\n", 621,
       "t.in line 2: XMax reads a value in Å (angstrom, 10 Å = 1 nm)"},
      {"boron named arsenic", "Atom As 5 11.009 1480\nAtom Si 14 28.086 645\n", 626,
       "t.in line 1: Atom As 5 11.009: As is the symbol of Z 33, but Z 5 is B"},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    std::filesystem::create_directories(dir.File("run"));
    dir.Write("run/t.in", c.input);
    dir.Write("run/load", "");
    const std::string input = c.input[0] == '/' ? c.input : "t.in";
    const test::CommandResult r = test::RunCommand(
        "PVM_ALLOW_ROOT=1 TABLES3DDIR=/nonexistent/ '" + std::string(MORVEX_BINARY) + "' " + input, dir.File("run"));
    EXPECT_EQ(r.status, c.status & 0xFF) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Only the run folder and its files: nothing beside it, no command run.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("run/owned")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("run/x.png")));
  }
}

// Free text in the examples' style passes the reader: the run goes on to its
// next step (here the missing tables folder) with no word taken for a keyword.
TEST(HostileInputs, ProseIsNoFalseAlarm) {
  test::TempDir dir;
  dir.Write("t.in", "Dose 1e14\noutput every 100 ions\nthe energy of 5 keV\nNumberOfImplants 10\n");
  dir.Write("load", "");
  const test::CommandResult r = test::RunCommand(
      "PVM_ALLOW_ROOT=1 TABLES3DDIR=/nonexistent/ '" + std::string(MORVEX_BINARY) + "' t.in", dir.Path());
  EXPECT_EQ(r.status, 300 & 0xFF) << r.err;
  EXPECT_NE(r.err.find("the tables folder"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("every"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace morvex
