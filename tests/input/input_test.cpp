// The token reader: value kinds, lists, texts, records and the ways a file can be wrong.
#include "input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input_fixture.h"

namespace morvex {
namespace {

using test::Parse;
using testing::ExitedWithCode;

TEST(InputReader, IntegersAreTruncatedTowardZero) {
  struct Case { std::string text; int miller; int implants; long iterations; };
  for (const Case& c : {Case{"Miller 2.9 NumberOfImplants 1e4", 2, 10000, 100000},
                        Case{"Miller -2.9 MaxIterationsPerImplant 3e9", -2, 10, 3000000000L},
                        Case{"Miller 7", 7, 10, 100000}}) {
    SCOPED_TRACE(c.text);
    auto p = Parse(c.text);
    EXPECT_EQ(p->implant.Miller, c.miller);
    EXPECT_EQ(p->implant.NumberOfImplants, c.implants);
    EXPECT_EQ(p->sim->params().MaxIterationsPerImplant, c.iterations);
  }
}

TEST(InputReader, RealListsRepeatOrZeroTheirTail) {
  struct Case { std::string text; std::vector<double> rs0, doses; };
  const std::vector<double> defaultRs0(5, 1.85), noDoses(5, 0.0);
  for (const Case& c : {
           Case{"RS0 2.5 0.0", {2.5, 2.5, 2.5, 2.5, 2.5}, noDoses},
           Case{"RS0 1 2 0.0", {1, 2, 2, 2, 2}, noDoses},
           Case{"RS0 1 2 3 4 5 0.0", {1, 2, 3, 4, 5}, noDoses},
           Case{"DoseDistribution 1e13 2e13 0.0", defaultRs0, {1e13, 2e13, 0, 0, 0}},
           // Nothing to repeat: the values in force stay.
           Case{"RS0 0.0", defaultRs0, noDoses},
           // The list may run over several lines.
           Case{"RS0 1\n 2\n\t0", {1, 2, 2, 2, 2}, noDoses},
       }) {
    SCOPED_TRACE(c.text);
    auto p = Parse(c.text);
    EXPECT_EQ(std::vector<double>(p->implant.RS0, p->implant.RS0 + 5), c.rs0);
    EXPECT_EQ(std::vector<double>(p->implant.doseDistribution, p->implant.doseDistribution + 5), c.doses);
  }
}

TEST(InputReader, IntegerListFillsFromTheFirstSlot) {
  auto p = Parse("Projectiles 1 2.7 3 0");
  EXPECT_EQ(std::vector<int>(p->implant.projectiles, p->implant.projectiles + 10),
            (std::vector<int>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
  p = Parse("Projectiles 1 1 1 1 1 1 1 1 1 1 0");
  EXPECT_EQ(p->implant.projectiles[9], 1);
}

TEST(InputReaderDeath, ListsWithoutTheirClosingZero) {
  EXPECT_EXIT(Parse("RS0 1 2 3 4 5 6 0.0"), ExitedWithCode(601 & 0xFF),
              "# Error: Input::ReadParameters, RS0 token must end with 0.0\nMAXLAYER = 5\n");
  EXPECT_EXIT(Parse("DoseDistribution 1 2 3 4 5 6 0.0"), ExitedWithCode(601 & 0xFF), "MAXLAYER = 5");
  EXPECT_EXIT(Parse("Projectiles 1 1 1 1 1 1 1 1 1 1 1 0"), ExitedWithCode(601 & 0xFF),
              "Projectiles token must end with 0.0\nN_ATOMS = 10\n");
}

TEST(InputReader, SwitchWords) {
  struct Case { const char* word; int value; };
  for (const Case& c : {Case{"On", 1}, Case{"Yes", 1}, Case{"1", 1}, Case{"Off", 0}, Case{"No", 0}, Case{"0", 0}}) {
    SCOPED_TRACE(c.word);
    auto p = Parse(std::string("Verbose ") + c.word + " Therm " + c.word);
    EXPECT_EQ(p->sim->params().Verbose, c.value);
    EXPECT_EQ(p->sim->params().Therm, c.value);
  }
}

TEST(InputReaderDeath, SwitchWordsAreCaseSensitive) {
  for (const char* word : {"on", "OFF", "true", "2"}) {
    SCOPED_TRACE(word);
    EXPECT_EXIT(Parse(std::string("Therm ") + word), ExitedWithCode(602 & 0xFF), "# Boolean error \\(Therm\\) in: .*t.in\n");
  }
}

TEST(InputReader, TextValues) {
  struct Case { std::string text, value; };
  for (const Case& c : {
           Case{"GPPlot[ set logscale\n   y ]", "set logscale y "},
           Case{"GPPlot[ ]", ""},
           Case{"GPPlot[ w lp ]ignored", "w lp "},
           // A bracket glued to a word does not close the value.
           Case{"GPPlot[ a b] c ]", "a b] c "},
           // A keyword inside a text is text.
           Case{"GPPlot[ Dose 5 ] Dose 7", "Dose 5 "},
       }) {
    SCOPED_TRACE(c.text);
    auto p = Parse(c.text);
    EXPECT_EQ(std::string(p->sim->params().GPPlot), c.value);
  }
  EXPECT_EQ(Parse("GPPlot[ Dose 5 ] Dose 7")->implant.dose, 7.0);
}

TEST(InputReaderDeath, UnclosedText) {
  for (const char* text : {"GPPlot[ a b]", "GPPlot[ a b", "GPPlot[ a b\n", "GPPlot["}) {
    SCOPED_TRACE(text);
    EXPECT_EXIT(Parse(text), ExitedWithCode(600 & 0xFF),
                "# Error: Input::ReadParameters, Incomplete string in .*t.in\n");
  }
}

TEST(InputReader, LongTokensAndTextsThatFillTheirField) {
  const std::string huge(100000, 'x');
  auto p = Parse(huge + " Dose 3e14 " + huge + "Dose 5");
  EXPECT_EQ(p->implant.dose, 3e14);
  EXPECT_EQ(p->count, 1);
  // 79 characters with the final blank fill Stopping[ (80 with its zero).
  const std::string word(78, 's');
  p = Parse("Stopping[ " + word + " ]");
  EXPECT_EQ(std::string(p->sim->params().Stopping), word + " ");
}

TEST(InputReaderDeath, TextLongerThanItsFieldIsRefused) {
  EXPECT_EXIT(Parse("Stopping[ " + std::string(79, 's') + " ]"), ExitedWithCode(603 & 0xFF),
              "# Error: Input::ReadParameters, the text of Stopping\\[ in .*t.in has 80 characters but its field "
              "holds 79");
  EXPECT_EXIT(Parse("GPPlot[ " + std::string(300, 'g') + " ]"), ExitedWithCode(603 & 0xFF), "GPPlot\\[");
}

TEST(InputReader, FreeTextAndExactMatching) {
  struct Case { std::string text; double dose; int count; };
  for (const Case& c : {
           Case{"This run uses a Dose 3e14 of boron", 3e14, 1},
           Case{"nothing here but words", 1e13, 0},
           Case{"dose 3e14", 1e13, 0},
           Case{"Dose=3e14", 1e13, 0},
           // A decimal comma ends the number; the rest is an unknown word.
           Case{"Dose 1,5e14", 1.0, 1},
           Case{"Dose 2e14 Dose 4e14", 4e14, 2},
       }) {
    SCOPED_TRACE(c.text);
    auto p = Parse(c.text);
    EXPECT_EQ(p->implant.dose, c.dose);
    EXPECT_EQ(p->count, c.count);
  }
}

TEST(InputReader, AWordForANumberEndsTheReadingSilently) {
  auto p = Parse("Dose 2e14 Temperature hot ENERGY 5000 NextSimulation");
  EXPECT_EQ(p->implant.dose, 2e14);
  EXPECT_EQ(p->implant.temperature, 300.0);  // untouched
  EXPECT_EQ(p->implant.energy, 200.0);       // never reached
  EXPECT_EQ(p->count, 2);
  // The final appends still take place.
  EXPECT_EQ(p->sim->simulations.NumberOfElements(), 1);
  EXPECT_EQ(p->sim->model.layers.NumberOfElements(), 1);
}

TEST(InputReader, AtomsSitesAndPairs) {
  auto p = Parse(
      "Atom B 5 11.0 1480\nAtom Si 14 28.086 645\nAtom Germanium 32 72.63 374\n"
      "XTal 2 6 0 0 0 15\nXTal2 2 3 0.8 6 0.25 0.25 0.25 15 20\n"
      "SpecificPotential 5 14 3 SpecificPotential 0 99 1 SpecificPotential 5 14 2");
  ASSERT_EQ(p->sim->model.species.NumberOfElements(), 3);
  const Species& ge = p->sim->model.species.Goto(3);
  EXPECT_STREQ(ge.Symbol, "Ge");
  EXPECT_EQ(ge.Z, 32);
  EXPECT_EQ(ge.W, 72.63);
  EXPECT_EQ(ge.TDebye, 374.0);
  EXPECT_EQ(ge.TAmp, 0.0);
  List<CrystalSite>& sites = p->sim->layer.sites;
  ASSERT_EQ(sites.NumberOfElements(), 2);
  const CrystalSite pure = sites.Goto(1);
  EXPECT_EQ(pure.position, NullVector);
  EXPECT_EQ(pure.element, 2);
  EXPECT_EQ(pure.element2, 2);
  EXPECT_EQ(pure.fraction, 1.0);
  EXPECT_EQ(pure.type, 6);
  EXPECT_EQ(pure.energy, 15.0);
  EXPECT_EQ(pure.energy2, 15.0);
  const CrystalSite shared = sites.Goto(2);
  EXPECT_EQ(shared.position, Vector(0.25, 0.25, 0.25));
  EXPECT_EQ(shared.element, 2);
  EXPECT_EQ(shared.element2, 3);
  EXPECT_EQ(shared.fraction, 0.8);
  EXPECT_EQ(shared.energy, 15.0);
  EXPECT_EQ(shared.energy2, 20.0);
  EXPECT_EQ(p->sim->model.potentials.type[5][14], 2);
  EXPECT_EQ(p->sim->model.potentials.type[0][99], 1);
  EXPECT_EQ(p->sim->model.potentials.type[14][5], 0);
}

TEST(InputReaderDeath, WrongAtomsAndPairs) {
  struct Case { std::string text; int status; const char* message; };
  for (const Case& c : {
           // Z written with a decimal point leaves ".0" as the mass.
           Case{"Atom Si 14.0 28.086 645", 606, "Atom Si 14 0: the mass 0 amu is not positive"},
           Case{"Atom Si 14 -28 645", 606, "Atom Si 14 -28: the mass -28 amu"},
           Case{"Atom si 14 28.086 645", 605, "Atom si 14 28.086: the element symbol \"si\" must begin with a capital"},
           Case{"Atom 14 28 645 0", 605, "Atom 14 28 645: the element symbol \"14\""},
           Case{"Atom Xx 103 300 100", 607, "Atom Xx 103 300: the atomic number 103 is outside 1 to 102"},
           Case{"Atom Nn 0 1 100", 607, "Atom Nn 0 1: the atomic number 0"},
           Case{"SpecificPotential 100 14 3", 604, "SpecificPotential 100 14 3: the atomic numbers must lie in 0 to 99"},
           Case{"SpecificPotential 5 -1 3", 604, "SpecificPotential 5 -1 3: "},
           Case{"NumberOfImplants 3e9", 609, "NumberOfImplants 3e\\+09 does not fit an integer of 32 bits"},
           Case{"Projectiles 1 -1e12 0", 609, "Projectiles -1e\\+12 does not fit"},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EXIT(Parse(c.text), ExitedWithCode(c.status & 0xFF), std::string("# Error: Input::ReadParameters, ") + c.message);
  }
}

TEST(InputReader, LayersAndSimulations) {
  auto p = Parse(
      "Dose 5e14 ENERGY 1000 NextSimulation ENERGY 2000 NextSimulation\n"
      "Amorphous 2 XMax 200 XTal 1 1 0 0 0 10 EDTFile[ Si100 ] NextLayer\n"
      "XMin 200 LatticeParameter 5.6 5.6 5.6 NextLayer");
  ASSERT_EQ(p->sim->simulations.NumberOfElements(), 3);
  EXPECT_EQ(p->sim->simulations.Goto(1).energy, 1000.0);
  EXPECT_EQ(p->sim->simulations.Goto(2).energy, 2000.0);
  EXPECT_EQ(p->sim->simulations.Goto(2).dose, 5e14);  // carried over
  EXPECT_EQ(p->sim->simulations.Goto(3).energy, 2000.0);
  ASSERT_EQ(p->sim->model.layers.NumberOfElements(), 3);
  const LayerRecord& first = p->sim->model.layers.Goto(1);
  EXPECT_EQ(first.kind, 2);
  EXPECT_EQ(first.XMax, 200.0);
  EXPECT_EQ(first.sites.NumberOfElements(), 1);
  EXPECT_STREQ(first.EDTFile, "Si100 ");
  // Each NextLayer starts again from the reset values.
  const LayerRecord& second = p->sim->model.layers.Goto(2);
  EXPECT_EQ(second.kind, 0);
  EXPECT_EQ(second.XMin, 200.0);
  EXPECT_EQ(second.XMax, 1e9);
  EXPECT_EQ(second.latticeParameters, Vector(5.6, 5.6, 5.6));
  EXPECT_EQ(second.sites.NumberOfElements(), 0);
  EXPECT_STREQ(second.EDTFile, "");
  const LayerRecord& third = p->sim->model.layers.Goto(3);
  EXPECT_EQ(third.latticeParameters, Vector(5.431, 5.431, 5.431));
  EXPECT_EQ(third.angles, Vector(90, 90, 90));
}

TEST(InputReaderDeath, MissingFile) {
  EXPECT_EXIT(
      {
        Input in("/nonexistent/morvex/input.in");
        in.ReadParameters();
      },
      ExitedWithCode(300 & 0xFF), "^# Error: Input::ReadParameters, Can't open /nonexistent/morvex/input.in\n$");
}

}  // namespace
}  // namespace morvex
