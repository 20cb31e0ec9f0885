// The input stage as a whole: defaults, checks, dose splitting, output folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "input/dose_splitting.h"
#include "input/input_fixture.h"
#include "target/damage_profile.h"
#include "target/thermal.h"

namespace morvex {
namespace {

using test::ReadInputIn;
using test::TempDir;
using testing::ExitedWithCode;

// Builds n identical silicon Atom lines so a test can declare many species at once. The Limits
// test below expects Atoms(10) to be accepted and Atoms(11) to exit with status 404.
std::string Atoms(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "Atom Si 14 28.086 645\n";
  return text;
}

// An empty input must still produce a complete setup: two species, one layer and one simulation.
// It must also write Parameters.out into the output folder "Dt.in", which is D followed by the
// input file's name t.in.
TEST(ReadInput, EmptyFileGivesTheDefaults) {
  TempDir dir;
  auto sim = ReadInputIn(dir, "");
  ASSERT_EQ(sim->model.species.NumberOfElements(), 2);
  EXPECT_STREQ(sim->model.species.Goto(1).Symbol, "B");
  EXPECT_EQ(sim->model.species.Goto(1).W, 11.0);
  EXPECT_EQ(sim->model.species.Goto(1).Z, 5);
  EXPECT_STREQ(sim->model.species.Goto(2).Symbol, "Si");
  EXPECT_EQ(sim->model.species.Goto(2).TDebye, 519.0);
  EXPECT_EQ(sim->ion().currentSpecies, 1);
  EXPECT_EQ(sim->params().FLAT, Vector(0, 1, 0));
  EXPECT_EQ(sim->launch().temperature, 300.0);
  EXPECT_STREQ(sim->params().HSTFile, "Histo1D.");
  EXPECT_EQ(sim->tallies.damage.cteA, 1.0);
  // Annealing constants not given are left to the implanted species.
  EXPECT_TRUE(std::isnan(sim->tallies.damage.cteB));
  EXPECT_TRUE(std::isnan(sim->tallies.damage.cteC));
  EXPECT_TRUE(std::isnan(sim->tallies.damage.cteD));
  ASSERT_EQ(sim->model.layers.NumberOfElements(), 1);
  ASSERT_EQ(sim->simulations.NumberOfElements(), 1);
  const ImplantRecord& r = sim->simulations.Goto(1);
  EXPECT_EQ(r.implantedAtom, 1);
  EXPECT_EQ(r.energy, 200.0);
  EXPECT_EQ(r.direction, Vector(1, 0, 0));
  EXPECT_EQ(r.dose, 1e13);
  EXPECT_EQ(r.NumberOfImplants, 10);
  EXPECT_TRUE(std::filesystem::exists(dir.File("Dt.in/Parameters.out")));
  // Amplitudes at 300 K: TD / T = 1.73 < 2.16, so the series branch; u = 12.063464 sqrt(D / (TD M)).
  const double x = 519.0 / 300.0;
  // d is the expected series term for x = 1.73. The 1e-6 tolerance on the amplitude below allows
  // for rounding of the six-digit prefactor.
  const double d = 1.0 / x + x / 36.0 - std::pow(x, 3) / 3600.0 + 4.72411186696901e-06 * std::pow(x, 5);
  EXPECT_NEAR(sim->model.species.Goto(2).TAmp, 12.063464 * std::sqrt(d / (519.0 * 28.086)), 1e-6);
}

// RS0 left out takes the implanted species' default, in every layer and
// every simulation; given once, it holds for the simulations that follow.
TEST(ReadInput, RS0FollowsTheImplantedSpeciesUnlessGiven) {
  // first and second are the RS0 values expected in every entry of simulation 1 and simulation 2.
  // P and B imply different defaults, 1.70 and 1.85. In the third case, RS0 2.1 given in
  // simulation 1 carries over across NextSimulation.
  struct Case {
    std::string input;
    double first, second;
  } cases[] = {
      {"Atom P 15 30.974 300\nAtom Si 14 28.086 645\nDose 1e13\nNextSimulation\n", 1.70, 1.70},
      {"Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nDose 1e13\nNextSimulation\n", 1.85, 1.85},
      {"Atom P 15 30.974 300\nAtom Si 14 28.086 645\nRS0 2.1 0.0\nNextSimulation\n", 2.1, 2.1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto sim = ReadInputIn(dir, c.input);
    ASSERT_EQ(sim->simulations.NumberOfElements(), 2) << c.input;
    // Loops over the whole RS0 array, so every layer slot must hold the value, not only the
    // defined layer.
    for (double rs0 : sim->simulations.Goto(1).RS0) EXPECT_EQ(rs0, c.first) << c.input;
    for (double rs0 : sim->simulations.Goto(2).RS0) EXPECT_EQ(rs0, c.second) << c.input;
  }
}

TEST(ReadInput, ThermOffAndZeroKelvin) {
  TempDir dir;
  // The default input has Si as species 2, so "Therm Off" is checked on that species' amplitude.
  EXPECT_EQ(ReadInputIn(dir, "Therm Off")->model.species.Goto(2).TAmp, 0.0);
  // Keywords and values are whitespace-separated, so the Atom line may follow on the same line.
  // Once an Atom is given, it replaces the default pair of species, and Si becomes species 1. Its
  // amplitude stays nonzero at 0 K.
  auto sim = ReadInputIn(dir, "Temperature 0 " + Atoms(1));
  EXPECT_NEAR(sim->model.species.Goto(1).TAmp, 0.04481, 5e-6);
  EXPECT_EQ(sim->ion().currentSpecies, 0);  // the implanted atom comes from the record
}

// Without FLAT, the default depends on ABC: ABC 1 0 0 gives FLAT 0 1 0, and ABC 1 1 0 gives FLAT 0
// 0 1. An explicit FLAT always wins. ABC 0 0 1 has no default FLAT and is refused in Limits.
TEST(ReadInput, DefaultFlat) {
  struct Case { std::string text; Vector flat; };
  for (const Case& c : {Case{"ABC 1 0 0", Vector(0, 1, 0)}, Case{"ABC 1 1 0", Vector(0, 0, 1)},
                        Case{"ABC 0 0 1 FLAT 1 0 0", Vector(1, 0, 0)}, Case{"FLAT 0 1 1", Vector(0, 1, 1)}}) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    EXPECT_EQ(ReadInputIn(dir, c.text)->params().FLAT, c.flat);
  }
}

TEST(ReadInputDeath, Limits) {
  struct Case { std::string text; int status; const char* message; };
  for (const Case& c : {
           // "Dose 5e13" with splitting fails because the first split step is 1e14, which is
           // already above the dose. In the next case, 5e13 + 6e13 = 1.1e14 exceeds 1e14. Five
           // NextLayer keywords make six layers against MAXLAYER = 5.
           Case{"ABC 0 0 1", 500, "^# Error: You must define de Y axe with FLAT token\n$"},
           Case{Atoms(11), 404, "^Maximum number of atoms reached. Please recompile.\n$"},
           Case{"Dose 5e13 DoseSplitting On", 501, "^# Error: Dose distribution greater than specified Dose\n$"},
           Case{"Dose 1e14 DoseSplitting On DoseDistribution 5e13 6e13 0.0", 501, "greater than specified Dose"},
           Case{"Dose 0 DoseSplitting On", 608,
                "^# Error: ReadInput, DoseSplitting On with Dose 0 leaves no simulation to run"},
           Case{"NextLayer NextLayer NextLayer NextLayer NextLayer", 610,
                "^# Error: ReadInput, 6 layers given \\(NextLayer 5 times\\) but a target holds at most MAXLAYER = 5"},
       }) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    // Messages are regular expressions, hence the escaped parentheses and '+'. A process exit
    // status keeps only its low 8 bits, so the expected status is masked. For example, 500 & 0xFF
    // = 244.
    EXPECT_EXIT(ReadInputIn(dir, c.text), ExitedWithCode(c.status & 0xFF), c.message);
  }
  TempDir dir;
  // The largest accepted input: ten species, and four NextLayer keywords making five layers.
  auto sim = ReadInputIn(dir, Atoms(10) + "NextLayer NextLayer NextLayer NextLayer");
  EXPECT_EQ(sim->model.species.NumberOfElements(), 10);
  EXPECT_EQ(sim->model.layers.NumberOfElements(), 5);
}

// Values that no run can mean are refused at once, with the keyword, what is
// allowed and a status of their own, instead of ending later in a consistency
// condition (303), a crash in the table generator, or a silent NaN.
TEST(ReadInputDeath, ValuesNoRunCanMean) {
  struct Case { std::string text; int status; const char* message; };
  for (const Case& c : {
           // Numbers are echoed in %g form, so 1e300 is printed as "1e+300" and the pattern
           // escapes the '+'.
           Case{"Atom H 1 1e-300 1", 606, "Atom H 1 1e-300: the mass 1e-300 amu is outside 0.5 to 1000 amu"},
           Case{"Atom H 1 1e300 1", 606, "the mass 1e\\+300 amu is outside 0.5 to 1000 amu"},
           Case{"XTal 2 7 0 0 0 15", 612, "# Error: ReadInput, XTal 2 7 0 0 0 \\(layer 1\\): the lattice type 7 does not exist"},
           Case{"XTal2 1 2 1.5 6 0 0 0 15 15", 612, "XTal2 1 2 1.5 6 0 0 0 \\(layer 1\\): the fraction 1.5"},
           Case{"XTal 1 6 0 1e300 0 15", 612, "position is given in fractions of the cell edges, each between -1 and 1"},
           Case{"LatticeParameter 1 0 1", 613, "# Error: ReadInput, LatticeParameter 1 0 1 \\(layer 1\\): each cell edge lies between 1 and 1000 angstrom"},
           Case{"NextLayer LatticeParameter 5 5 1e300", 613, "\\(layer 2\\): each cell edge"},
           Case{"Angles 90 -90 90", 614, "# Error: ReadInput, Angles 90 -90 90 \\(layer 1\\): each cell angle lies strictly between 0 and 180"},
           Case{"Angles 10 10 100", 614, "Angles 10 10 100 \\(layer 1\\): no cell has these angles"},
           Case{"Angles 120 120 120", 614, "no cell has these angles"},
           Case{"AnchoCajas 1e-46", 615, "# Error: ReadInput, AnchoCajas 1e-46: the bin width of the damage profile lies between 0.01 and 100000000 angstrom"},
           Case{"AnchoCajas 1e39", 615, "AnchoCajas 1e\\+39: the bin width"},
           Case{"NumberOfImplants -1", 616, "# Error: ReadInput, NumberOfImplants -1 \\(simulation 1\\): the number of ions to simulate must be at least 1"},
           Case{"NextSimulation NumberOfImplants 0", 616, "NumberOfImplants 0 \\(simulation 2\\)"},
           Case{"ENERGY -5", 617, "# Error: ReadInput, ENERGY -5 \\(simulation 1\\): the ion energy must be positive"},
           Case{"Dose -1e14", 617, "# Error: ReadInput, Dose -1e\\+14 \\(simulation 1\\): a dose cannot be negative"},
           Case{"Temperature -300", 617, "Temperature -300 \\(simulation 1\\): a temperature cannot be negative"},
           Case{"EDTFile[ ../../../../x ]", 618, "# Error: ReadInput, EDTFile\\[ ../../../../x \\] \\(layer 1\\): a table name is a file name inside the tables folder"},
           Case{"EDTFile[ /etc/x ]", 618, "without '/'"},
           Case{"EDTFile[ .. ]", 618, "EDTFile\\[ .. \\]"},
           Case{"Projectiles 1 3 0", 619, "# Error: ReadInput, Projectiles 1 3 0 \\(simulation 1\\): 3 is not a species; the entries are Atom numbers 1 to 2"},
           Case{"Projectiles -1 0", 619, "-1 is not a species"},
           Case{"Projectiles 0.5 1 77 0", 619, "Projectiles 0 1 77 0 \\(simulation 1\\): 77 is not a species"},
           Case{"IonsPerBatch 0", 620, "# Error: ReadInput, IonsPerBatch 0: a worker simulates from 1 to 100000 ions"},
           Case{"IonsPerBatch 100001", 620, "IonsPerBatch 100001"},
           Case{"IonsPerBatch 2.5", 621, "IonsPerBatch reads a whole number, not 2.5"},
           // A frame needs FLAT in the surface, perpendicular to ABC.
           Case{"ABC 1 0 0\nFLAT 1 0 0", 500,
                "# Error: ReadInput, t.in ABC 1 0 0 \\(line 1\\) and FLAT 1 0 0 \\(line 2\\) make no crystal frame: "
                "they are 0 degrees apart, not 90"},
           Case{"FLAT 1 1 0", 500, "ABC 1 0 0 \\(the default\\) and FLAT 1 1 0 \\(line 1\\) make no crystal frame: they "
                                   "are 45 degrees apart"},
           Case{"ABC 1 1 1 FLAT -2 -2 -2", 500, "they are 180 degrees apart"},
           // Every histogram file stays one file of the output folder.
           Case{"HSTFile[ /../../escaped ]", 618,
                "# Error: ReadInput, t.in line 1: HSTFile\\[ /../../escaped \\]: the name begins the names of the "
                "histogram files inside the output folder, so it is one file name, without '/'"},
           Case{"Dose 1e14\nHSTFile[ runs/a ]", 618, "t.in line 2: HSTFile\\[ runs/a \\]"},
           Case{"HSTFile[ .. ]", 618, "HSTFile\\[ .. \\]: the name begins"},
           Case{"HSTFile[ " + std::string(236, 'x') + " ]", 618,
                "the name has 236 bytes, and the longest file made from it would have 256 where a file system allows "
                "255; give at most 235 bytes"},
       }) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    EXPECT_EXIT(ReadInputIn(dir, c.text), ExitedWithCode(c.status & 0xFF), c.message);
  }
  // The edges of what is allowed.
  TempDir dir;
  // Values on the boundaries of each range must pass: mass 1.008, positions -1 and 1, fraction 0,
  // edges 1 and 1000, angles 60 60 60 and 90 90 120, one implant, dose 0, temperature 0, and bin
  // width 0.01.
  auto sim = ReadInputIn(dir, "Atom H 1 1.008 100 Atom Si 14 28.086 645 XTal 2 1 -1 1 0.5 15 XTal2 1 2 0 6 0 0 0 15 15 "
                   "Angles 60 60 60 LatticeParameter 1 1000 5 AnchoCajas -3 EDTFile[ my table ] "
                   "NumberOfImplants 1 Dose 0 Temperature 0 Projectiles 2 1 1 0 NextLayer Angles 90 90 120 "
                   "AnchoCajas 0.01");
  EXPECT_EQ(sim->model.layers.NumberOfElements(), 2);
  // The bracketed name keeps everything up to the closing bracket, including the trailing space,
  // so "[ my table ]" yields "my table ".
  EXPECT_STREQ(sim->model.layers.First().EDTFile, "my table ");
  for (const std::string& text : std::vector<std::string>{"ABC 1 1 1 FLAT 1 -1 0", "ABC 1 1 0 FLAT 0.7071 -0.7071 0", "ABC 0 0 7 FLAT 0 3 0",
                                 "HSTFile[ " + std::string(235, 'x') + " ]", "HSTFile[ my run.v2 ]", "HSTFile[ ]"}) {
    SCOPED_TRACE(text);
    TempDir edges;
    ReadInputIn(edges, text);
  }
}

// Calls ReadInput with argc 1, so the program name is the only argument and no input file is
// named. The test at 220 expects this to exit with status 300.
void ReadInputWithoutName() {
  Simulation sim;
  char arg0[] = "morvex";
  char* argv[] = {arg0, nullptr};
  sim.ReadInput(1, argv);
}

// Values that run but are likely a unit mistake are named on the standard
// error; the run goes on.
TEST(ReadInput, ImplausibleValuesAreWarned) {
  struct Case { std::string text; std::string warning; };
  for (const Case& c : {
           // XMax 5 makes layer 1 only 5 Å thick, which is below the 5.431 Å silicon cell edge, so
           // a warning follows. The plausible case writes "50 nm", which is converted to 500 Å and
           // therefore matches the next layer's XMin 500.
           Case{"XMax 5\nNextLayer\nXMin 5\n",
                "# Warning: ReadInput, t.in: layer 1 from XMin 0 to XMax 5 is 5 Å thick (0.5 nm), thinner than one cell "
                "edge (5.431 Å). Depths in the input are in Å (angstrom, 10 Å = 1 nm): for 5 nm write XMax 50, or "
                "XMax 5 nm\n"},
           Case{"Dose 1e14\nDose 5e18\n", "# Warning: ReadInput, t.in line 2: Dose 5e+18 (simulation 1) is above 1e+18"},
           // Plausible values: no word.
           Case{"XMax 50 nm\nNextLayer\nXMin 500\nDose 1e16\n", ""},
       }) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    // Warnings go to standard error, so the error stream is captured around each read.
    testing::internal::CaptureStderr();
    ReadInputIn(dir, c.text);
    const std::string err = testing::internal::GetCapturedStderr();
    // An empty expected warning means no line starting with "# Warning" may appear at all.
    if (c.warning.empty()) EXPECT_EQ(err.find("# Warning"), std::string::npos) << err;
    else EXPECT_NE(err.find(c.warning), std::string::npos) << err;
  }
}

TEST(ReadInputDeath, NoInputFileName) {
  EXPECT_EXIT(ReadInputWithoutName(), ExitedWithCode(300 & 0xFF),
              "^# Error, I do not known the name of input file.\n$");
}

// Records, for each entry produced by splitting, its dose and its DoseSplitting flag.
struct Step { double dose; int splitting; };

std::vector<Step> Steps(const Simulation& sim) {
  std::vector<Step> steps;
  for (const ImplantRecord& r : sim.simulations) steps.push_back({r.dose, r.DoseSplitting});
  return steps;
}

TEST(ReadInput, DoseSplitting) {
  struct Case { std::string text; std::vector<Step> steps; };
  for (const Case& c : {
           // The steps are 1e14, 1e15 and then the remainder: 1e16 - 1e14 - 1e15 = 8.9e15. Every
           // step except the last carries flag 1. A dose of 1e14 equals the first step, so no
           // split happens. A given distribution 1e13, 2e13 leaves 7e13. In the mixed case, 2e15 -
           // 1.1e15 = 9e14.
           Case{"Dose 1e16 DoseSplitting On", {{1e14, 1}, {1e15, 1}, {8.9e15, 0}}},
           Case{"Dose 1e14 DoseSplitting On", {{1e14, 0}}},
           Case{"Dose 1e14 DoseSplitting On DoseDistribution 1e13 2e13 0.0", {{1e13, 1}, {2e13, 1}, {7e13, 0}}},
           // Only the entry that asks for it is split.
           Case{"Dose 3e13 NextSimulation Dose 2e15 DoseSplitting On", {{3e13, 0}, {1e14, 1}, {1e15, 1}, {9e14, 0}}},
           Case{"Dose 1e15 DoseSplitting Off", {{1e15, 0}}},
       }) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    const std::vector<Step> got = Steps(*ReadInputIn(dir, c.text));
    ASSERT_EQ(got.size(), c.steps.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // The remainder comes from a subtraction, so the dose is compared with DOUBLE_EQ rather than
      // exact equality.
      EXPECT_DOUBLE_EQ(got[i].dose, c.steps[i].dose) << i;
      EXPECT_EQ(got[i].splitting, c.steps[i].splitting) << i;
    }
  }
}

TEST(DoseSplitting, StepsCarryTheDistributionSoFar) {
  ImplantRecord entry;
  entry.dose = 1e16;
  entry.DoseSplitting = 1;
  List<ImplantRecord> out;
  // Step 1 carries the distribution [1e14, 0]. Step 3 carries 1e15 and 8.9e15 in slots 1 and 2, so
  // each record holds every step up to itself.
  AppendDoseSteps(entry, out);
  ASSERT_EQ(out.NumberOfElements(), 3);
  EXPECT_EQ(out.Goto(1).doseDistribution[0], 1e14);
  EXPECT_EQ(out.Goto(1).doseDistribution[1], 0.0);
  EXPECT_EQ(out.Goto(3).doseDistribution[1], 1e15);
  EXPECT_EQ(out.Goto(3).doseDistribution[2], 8.9e15);
  // Ten steps are the most: what remains after them is not simulated.
  entry.dose = 1e30;
  out.Clear();
  // The steps grow tenfold from 1e14, so the tenth is 1e14 × 10^9 = 1e23. It still has flag 1, and
  // the rest of the 1e30 dose is dropped.
  AppendDoseSteps(entry, out);
  ASSERT_EQ(out.NumberOfElements(), 10);
  EXPECT_DOUBLE_EQ(out.Goto(10).dose, 1e23);
  EXPECT_EQ(out.Goto(10).DoseSplitting, 1);
}

TEST(ReadInput, OutputFolderAndHistogramName) {
  TempDir dir;
  // The input path "runs/test.in" gives the folder "Dtest.in" in the working directory. Only the
  // file name is kept, without its directory.
  auto sim = ReadInputIn(dir, "HSTFile[ run1 ]", "runs/test.in");
  EXPECT_STREQ(sim->outputDirectory, "Dtest.in");
  EXPECT_STREQ(sim->params().HSTFile, "run1");
  const std::string report = test::ReadFile(dir.File("Dtest.in/Parameters.out"));
  // The report right-aligns the keyword and the value in fixed-width columns, so the exact spacing
  // is part of the check.
  EXPECT_NE(report.find("                 HSTFile[ =          run1 \n"), std::string::npos);
}

// The summary's bins and levels: the defaults are those of stored inputs,
// a width is a length of the input (a unit word converts it), a level list
// ends at 0.
TEST(ReadInput, BinsAndJunctionLevelsOfTheSummary) {
  TempDir dir;
  auto defaults = ReadInputIn(dir, "");
  EXPECT_EQ(defaults->params().DepthBins, 100);
  EXPECT_EQ(defaults->params().DepthBinWidth, 0.0);
  EXPECT_EQ(defaults->params().JunctionLevels[0], 1e17);
  EXPECT_EQ(defaults->params().JunctionLevels[1], 1e16);
  EXPECT_EQ(defaults->params().JunctionLevels[2], 0.0);
  EXPECT_EQ(defaults->params().BackgroundDoping, 0.0);
  // "0.5 nm" is stored as 5.0, which is angstrom. JunctionLevels stops at its 0, and the 0 is kept
  // as the end marker.
  auto given = ReadInputIn(dir, "DepthBinWidth 0.5 nm\nDepthBins 250\nJunctionLevels 1e18 5e16 0\nBackgroundDoping 2e15\n");
  EXPECT_EQ(given->params().DepthBinWidth, 5.0);
  EXPECT_EQ(given->params().DepthBins, 250);
  EXPECT_EQ(given->params().JunctionLevels[0], 1e18);
  EXPECT_EQ(given->params().JunctionLevels[1], 5e16);
  EXPECT_EQ(given->params().JunctionLevels[2], 0.0);
  EXPECT_EQ(given->params().BackgroundDoping, 2e15);
}

TEST(ReadInput, BinsAndLevelsOutOfRangeAreRefused) {
  struct Case { const char* text; int status; const char* message; };
  // Status 622 means a value is out of range. Status 621 means a whole number was expected, as
  // with IonsPerBatch 2.5.
  for (const Case& c : {Case{"DepthBins 0\n", 622, "DepthBins"}, Case{"DepthBins 12.5\n", 621, "DepthBins"},
                        Case{"DepthBinWidth -1\n", 622, "DepthBinWidth"},
                        Case{"JunctionLevels -1e17 0\n", 622, "JunctionLevels"},
                        Case{"BackgroundDoping -5\n", 622, "BackgroundDoping"}}) {
    TempDir dir;
    EXPECT_EXIT(ReadInputIn(dir, c.text), ExitedWithCode(c.status & 0xFF), c.message) << c.text;
  }
}

// Each simulation names its own histogram files and knows which damage it
// starts on; the report says both per simulation.
TEST(ReadInput, EachSimulationHasItsNameAndItsTarget) {
  using Start = TargetHistory::Start;
  // priorDose is the dose already on the target when a simulation starts. first and last name the
  // simulations that gave it, and are 0 when there are none.
  struct Expected {
    const char* name;
    Start start;
    double priorDose;
    int first, last;
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<Expected> expected;
  };
  const std::vector<Case> cases = {
      {"sequential by default, a name carries on until given again",
       "HSTFile[ a ]\nDose 1e13\nNextSimulation\nDose 1e15\nNextSimulation\nHSTFile[ b ]\nDose 1e13\n",
       {{"a", Start::UNDAMAGED, 0, 0, 0}, {"a", Start::DAMAGED, 1e13, 1, 1}, {"b", Start::DAMAGED, 1.01e15, 1, 2}}},
      {"a fresh target starts a new history, and FreshTarget carries on",
       "Dose 1e15\nNextSimulation\nFreshTarget On\nDose 1e13\nNextSimulation\nNextSimulation\n"
       "FreshTarget Off\n",
       {{"Histo1D.", Start::UNDAMAGED, 0, 0, 0}, {"Histo1D.", Start::UNDAMAGED, 0, 0, 0},
        {"Histo1D.", Start::UNDAMAGED, 0, 0, 0}, {"Histo1D.", Start::DAMAGED, 1e13, 3, 3}}},
      {"the parts of a split dose keep their damage on a fresh target",
       "Dose 1e15\nNextSimulation\nFreshTarget On\nDoseSplitting On\nDose 1.1e15\n",
       {{"Histo1D.", Start::UNDAMAGED, 0, 0, 0}, {"Histo1D.", Start::UNDAMAGED, 0, 0, 0},
        {"Histo1D.", Start::DAMAGED, 1e14, 2, 2}}},
      {"a previous damage file is every simulation's start",
       "PreviousDamageFile[ old.dat ]\nNextSimulation\nFreshTarget On\n",
       {{"Histo1D.", Start::DAMAGE_FILE, 0, 0, 0}, {"Histo1D.", Start::DAMAGE_FILE, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    auto sim = ReadInputIn(dir, c.text);
    ASSERT_EQ(sim->simulations.NumberOfElements(), static_cast<int>(c.expected.size()));
    int n = 1;
    for (const Expected& e : c.expected) {
      const ImplantRecord& r = sim->simulations.Goto(n++);
      EXPECT_STREQ(r.HSTFile, e.name) << "simulation " << n - 1;
      EXPECT_EQ(r.history.start, e.start) << "simulation " << n - 1;
      EXPECT_DOUBLE_EQ(r.history.priorDose, e.priorDose) << "simulation " << n - 1;
      EXPECT_EQ(r.history.firstSimulation, e.first) << "simulation " << n - 1;
      EXPECT_EQ(r.history.lastSimulation, e.last) << "simulation " << n - 1;
    }
  }
  TempDir dir;
  // The input is read again in its own folder so that the report checked below comes from case 1
  // only.
  ReadInputIn(dir, cases[0].text);
  const std::string report = test::ReadFile(dir.File("Dt.in/Parameters.out"));
  EXPECT_NE(report.find("Target         = undamaged\nHSTFile        = a\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Target         = damaged by 1.01e+15 cm^-2 of simulations 1 to 2\nHSTFile        = b\n"),
            std::string::npos)
      << report;
}

}  // namespace
}  // namespace morvex

namespace morvex {
namespace {

// The program reads its input before it needs a PVM daemon (PVM itself refuses
// root unless allowed, which only matters on a root CI machine).
TEST(ReadInputProgram, InputErrorsEndTheProgram) {
  struct Case { const char* text; int status; const char* message; };
  // Lower-case "on" is refused as a boolean. Six RS0 values exceed MAXLAYER = 5.
  for (const Case& c : {Case{"Therm on", 602, "# Boolean error (Therm) in: t.in\n"},
                        Case{"RS0 1 2 3 4 5 6 0.0", 601, "MAXLAYER = 5\n"},
                        Case{"ABC 0 0 1", 500, "# Error: You must define de Y axe with FLAT token\n"},
                        // What a new user tried: each ran to its end with a wrong result.
                        Case{"Dose 1e14\nNumberOfImplant 2000", 623,
                             "# Error: Input::ReadParameters, t.in line 2: \"NumberOfImplant\" is not a keyword, but "
                             "it resembles NumberOfImplants and a value follows it"},
                        Case{"ENERGY 10keV", 621,
                             "# Error: Input::ReadParameters, t.in line 1: ENERGY reads a number, not \"10keV\": a value "
                             "is written as a number alone, in the unit docs/keywords.md gives it, here eV (write 10000)"},
                        Case{"Dose 1e14\nTha seven\nNumberOfImplants 100", 621,
                             "# Error: Input::ReadParameters, t.in line 2: Tha reads a number, not the word \"seven\""}}) {
    SCOPED_TRACE(c.text);
    test::TempDir dir;
    dir.Write("t.in", c.text);
    dir.Write("load", "");
    // The binary runs in the temporary folder with t.in and an empty "load" file beside it.
    // PVM_ALLOW_ROOT=1 keeps a root machine from failing before the input is read.
    const test::CommandResult r = test::RunCommand(std::string("PVM_ALLOW_ROOT=1 '") + MORVEX_BINARY + "' t.in", dir.Path());
    // The shell reports only the low 8 bits of the status, so the expected code is masked the same
    // way.
    EXPECT_EQ(r.status, c.status & 0xFF);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A folder opens like a file but reads as an empty one: it is refused instead
// of running on the defaults into "D./".
TEST(ReadInputProgram, AFolderIsNotAnInputFile) {
  // A bare ".", "/", and a folder name with or without a trailing '/' must all be refused in the
  // same way.
  for (const char* name : {".", "/", "somedir", "somedir/"}) {
    SCOPED_TRACE(name);
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("somedir"));
    dir.Write("load", "");
    const test::CommandResult r =
        test::RunCommand(std::string("PVM_ALLOW_ROOT=1 '") + MORVEX_BINARY + "' " + name, dir.Path());
    EXPECT_EQ(r.status, 300 & 0xFF);
    EXPECT_NE(r.err.find(std::string("# Error: Input::ReadParameters, Can't open ") + name + ": it is a folder"),
              std::string::npos) << r.err;
    // The folder holds only somedir and load, so two entries prove that neither an output folder
    // nor a report was created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);  // nothing written
  }
  // A read error is not the end of the file (the memory file of a process cannot be read from its start).
  test::TempDir dir;
  // Reading /proc/self/mem from offset 0 fails with an I/O error. The program must report the
  // failure instead of treating it as an empty input.
  const test::CommandResult r =
      test::RunCommand(std::string("PVM_ALLOW_ROOT=1 '") + MORVEX_BINARY + "' /proc/self/mem", dir.Path());
  EXPECT_EQ(r.status, 300 & 0xFF);
  EXPECT_NE(r.err.find("# Error: Input::ReadParameters, Can't open /proc/self/mem: reading it failed (Input/output "
                       "error)"), std::string::npos) << r.err;
  // "Dmem" is the output folder this input's name would give. Its absence shows the run stopped
  // before writing anything.
  EXPECT_FALSE(std::filesystem::exists(dir.File("Dmem")));
}

}  // namespace
}  // namespace morvex
