// The token reader: value kinds, lists, texts, records and the ways a file can be wrong.
#include "input/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/elements.h"
#include "input/input_fixture.h"

namespace morvex {
namespace {

using test::Parse;
using testing::ExitedWithCode;

// Numbers are read as reals and truncated toward zero, so 2.9 gives 2 and −2.9 gives −2, while 1e4
// gives 10000. Keywords left out keep their defaults of 10 implants and 100000 iterations.
// MaxIterationsPerImplant is a long, so 3e9 is kept whole.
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

// Lists end with a 0.0 and have five slots. RS0 repeats its last value into the slots left over,
// while DoseDistribution fills them with zeros.
TEST(InputReader, RealListsRepeatOrZeroTheirTail) {
  struct Case { std::string text; std::vector<double> rs0, doses; };
  // No RS0 read: every slot is left to the implanted species (NaN until ReadInput).
  const std::vector<double> defaultRs0, noDoses(5, 0.0);
  for (const Case& c : {
           // A single 2.5 fills all five slots, and 1 2 gives 1 2 2 2 2.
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
    // An empty expected list stands for "RS0 not read", and each slot must then be NaN.
    if (c.rs0.empty()) {
      for (double rs0 : p->implant.RS0) EXPECT_TRUE(std::isnan(rs0));
    } else {
      EXPECT_EQ(std::vector<double>(p->implant.RS0, p->implant.RS0 + 5), c.rs0);
    }
    EXPECT_EQ(std::vector<double>(p->implant.doseDistribution, p->implant.doseDistribution + 5), c.doses);
  }
}

TEST(InputReader, IntegerListFillsFromTheFirstSlot) {
  // Projectiles fills its ten slots from the first, truncating 2.7 to 2 and zeroing the rest.
  auto p = Parse("Projectiles 1 2.7 3 0");
  EXPECT_EQ(std::vector<int>(p->implant.projectiles, p->implant.projectiles + 10),
            (std::vector<int>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
  // Exactly ten values before the closing 0 fill every slot, including the last one.
  p = Parse("Projectiles 1 1 1 1 1 1 1 1 1 1 0");
  EXPECT_EQ(p->implant.projectiles[9], 1);
}

TEST(InputReaderDeath, ListsWithoutTheirClosingZero) {
  // Only the low 8 bits of an exit status reach the parent, so 601 & 0xFF (89) is expected. A
  // sixth value before 0.0 overruns the five slots, and the message gives the limit.
  EXPECT_EXIT(Parse("RS0 1 2 3 4 5 6 0.0"), ExitedWithCode(601 & 0xFF),
              "# Error: Input::ReadParameters, RS0 token must end with 0.0\nMAXLAYER = 5\n");
  EXPECT_EXIT(Parse("DoseDistribution 1 2 3 4 5 6 0.0"), ExitedWithCode(601 & 0xFF), "MAXLAYER = 5");
  EXPECT_EXIT(Parse("Projectiles 1 1 1 1 1 1 1 1 1 1 1 0"), ExitedWithCode(601 & 0xFF),
              "Projectiles token must end with 0.0\nN_ATOMS = 10\n");
}

TEST(InputReader, SwitchWords) {
  struct Case { const char* word; int value; };
  // Each word is given to both Verbose and Therm, so both switches share one word list.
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
    // Words in other capitals, "true" and "2" all stop the reading with status 602. The pattern is
    // a regular expression, so its parentheses are escaped.
    EXPECT_EXIT(Parse(std::string("Therm ") + word), ExitedWithCode(602 & 0xFF), "# Boolean error \\(Therm\\) in: .*t.in\n");
  }
}

TEST(InputReader, TextValues) {
  struct Case { std::string text, value; };
  for (const Case& c : {
           // The words of a text are joined by single blanks with a trailing blank, whatever
           // whitespace or newlines stood between them.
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
  // After the text closes, the reading goes on, so Dose 7 is applied while the Dose 5 inside the
  // text is not.
  EXPECT_EQ(Parse("GPPlot[ Dose 5 ] Dose 7")->implant.dose, 7.0);
}

TEST(InputReaderDeath, UnclosedText) {
  // "a b]" counts as unclosed because a bracket glued to a word never closes; every form exits
  // with status 600 and names the keyword and its line.
  for (const char* text : {"GPPlot[ a b]", "GPPlot[ a b", "GPPlot[ a b\n", "GPPlot["}) {
    SCOPED_TRACE(text);
    EXPECT_EXIT(Parse(text), ExitedWithCode(600 & 0xFF),
                "# Error: Input::ReadParameters, Incomplete string in .*t.in: the text of GPPlot\\[ begun on line 1 "
                "has no closing \\]");
  }
  // A forgotten ] would swallow the keywords up to the next text's closing one.
  EXPECT_EXIT(Parse("HSTFile[ run1\nDose 1e14\nGPPlot[ w l ]"), ExitedWithCode(600 & 0xFF),
              "the text of HSTFile\\[ begun on line 1 reaches GPPlot\\[ on line 3 before its closing \\]");
}

TEST(InputReader, LongTokensAndTextsThatFillTheirField) {
  const std::string huge(100000, 'x');
  // The second block of x's is glued to "Dose", so it is one word, not the keyword; only the first
  // Dose counts, which gives a count of 1 and a dose of 3e14.
  auto p = Parse(huge + " Dose 3e14 " + huge + "Dose 5");
  EXPECT_EQ(p->implant.dose, 3e14);
  EXPECT_EQ(p->count, 1);
  // 79 characters with the final blank fill Stopping[ (80 with its zero).
  const std::string word(78, 's');
  p = Parse("Stopping[ " + word + " ]");
  EXPECT_EQ(std::string(p->sim->params().Stopping), word + " ");
}

TEST(InputReaderDeath, TextLongerThanItsFieldIsRefused) {
  // 79 letters plus the trailing blank make 80 characters, one more than the 79 that Stopping[
  // holds, so the reading stops with status 603.
  EXPECT_EXIT(Parse("Stopping[ " + std::string(79, 's') + " ]"), ExitedWithCode(603 & 0xFF),
              "# Error: Input::ReadParameters, the text of Stopping\\[ in .*t.in has 80 characters but its field "
              "holds 79");
  // A 300-character GPPlot text overruns its field too, and only the keyword is matched in the
  // message.
  EXPECT_EXIT(Parse("GPPlot[ " + std::string(300, 'g') + " ]"), ExitedWithCode(603 & 0xFF), "GPPlot\\[");
}

TEST(InputReader, FreeTextAndExactMatching) {
  struct Case { std::string text; double dose; int count; };
  for (const Case& c : {
           // Words that are not keywords are skipped, and a keyword inside a sentence is still
           // read when a value follows it.
           Case{"This run uses a Dose 3e14 of boron", 3e14, 1},
           Case{"nothing here but words", 1e13, 0},
           Case{"Dose 2e14 Dose 4e14", 4e14, 2},
           // Words near a keyword are notes when no value follows them.
           Case{"the dose is high, the energy low\nDose 5e14", 5e14, 1},
           // Words on a line that begins with # are notes whatever follows.
           Case{"# dose 3e14 would be too much\nDose 5e14", 5e14, 1},
           Case{"#NumberOfImplant 2000", 1e13, 0},
       }) {
    SCOPED_TRACE(c.text);
    auto p = Parse(c.text);
    EXPECT_EQ(p->implant.dose, c.dose);
    EXPECT_EQ(p->count, c.count);
  }
}

// Every value that is not what its keyword reads stops the reading with the
// line, the keyword, the text read and what was expected.
TEST(InputReaderDeath, ValuesThatAreNotWhatTheirKeywordReads) {
  // Status 621 is for a value of the wrong kind, 622 for a value out of range, and 602 for a
  // switch word. Messages are regular expressions, so parentheses and + are escaped.
  struct Case { std::string text; int status; std::string message; };
  for (const Case& c : {
           Case{"Tha seven", 621, "t.in line 1: Tha reads a number, not the word \"seven\"; write the value in digits"},
           Case{"Dose 2e14\n\nTemperature hot", 621, "t.in line 3: Temperature reads a number, not the word \"hot\""},
           Case{"ENERGY 10keV", 621,
                "ENERGY reads a number, not \"10keV\": a value is written as a number alone, in the unit "
                "docs/keywords.md gives it, here eV \\(write 10000\\)"},
           Case{"MaxDepth 50nm", 621, "here Å \\(write 500\\)"},
           Case{"Divergence 0.5deg", 621, "here degree \\(write 0.5\\)"},
           Case{"Miller 1x", 621, "Miller reads a number, not \"1x\": a value is written as a number alone, without a unit"},
           Case{"Dose 1,5e14", 621, "Dose reads a number, not \"1,5e14\": a comma is not a decimal point; write 1.5e14"},
           Case{"Dose inf", 621, "not the word \"inf\""},
           Case{"Dose 0x10", 621, "not \"0x10\""},
           Case{"Dose NumberOfImplants 100", 621,
                "line 1: Dose reads a number, but the next word is the keyword NumberOfImplants: the value is missing"},
           Case{"RS0 1.9 2.0\nDose 1e14", 621, "line 2: RS0 reads numbers closed by 0.0, but the next word is the keyword Dose"},
           Case{"Projectiles 1 2 two 0", 621, "Projectiles reads numbers closed by 0, not the word \"two\""},
           Case{"Temperature 300\nENERGY", 621, "line 2: ENERGY has no value: the file ends where a number belongs"},
           Case{"LatticeParameter 5.43 5.43", 621, "LatticeParameter has no value: the file ends where three numbers x y z"},
           Case{"Atom Si 14.5 28.086 645", 621, "Atom reads the atomic number Z as a whole number, not 14.5"},
           Case{"XTal 2 6 0 0 zero 15", 621, "XTal reads the position x y z, not the word \"zero\""},
           Case{"Tha 95", 622, "t.in line 1: Tha 95 is outside what it accepts: from -90 to 90 degree"},
           Case{"RareEvent 7", 622, "RareEvent 7 is outside what it accepts: from 0 to 6 decades"},
           Case{"InteractionRadius 0", 622, "InteractionRadius 0 is outside what it accepts: above 0 and at most 5 Å"},
           Case{"ImplantationArea -5", 622, "ImplantationArea -5 is outside what it accepts: positive, in Å²"},
           Case{"RS0 1.9 -2 0.0", 622, "RS0 -2 is outside"},
           Case{"Dose 1e400", 622, "Dose \"1e400\" is beyond the numbers a double holds"},
           Case{"ENERGY 2e7", 622, "ENERGY 20000000 is outside what it accepts: at most 8000000 eV"},
           Case{"Atom Si 14 28.086 -645", 622, "the Debye temperature -645 K is negative"},
           Case{"Therm on", 602, "line 1: Therm reads On, Off, Yes, No, 1 or 0 \\(capitals count\\), not \"on\""},
           // Directions that point nowhere once normalised.
           Case{"Miller 1\nDIR 0 0 0", 622, "t.in line 2: DIR 0 0 0 is not a direction: a zero vector points nowhere"},
           Case{"ABC 0 0 0", 622, "ABC 0 0 0 is not a direction"},
           Case{"DIR 1e300 1e300 1e300", 622, "DIR 1e\\+300 1e\\+300 1e\\+300 is not a direction: its length is beyond"},
           Case{"FLAT 1e-200 0 0", 622, "FLAT 1e-200 0 0 is not a direction"},
       }) {
    SCOPED_TRACE(c.text);
    // Every message begins with the reader's prefix; the ".*" lets the file path and line stand
    // before the expected text.
    EXPECT_EXIT(Parse(c.text), ExitedWithCode(c.status & 0xFF), "# Error: Input::ReadParameters, .*" + c.message);
  }
}

// A unit word standing after a value is read in the keyword's unit; the
// words after it are read as usual.
TEST(InputReader, UnitWordsAfterAValueAreConverted) {
  // Units convert into the keyword's unit: ENERGY into eV, Tha into degrees, XMax and POS into Å.
  // Unset values keep the defaults XMax 1e9 and temperature 300 K.
  struct Case { std::string text; double energy, tha, xmax, temperature; Vector pos; };
  const Vector origin;
  for (const Case& c : {
           Case{"ENERGY 15 keV", 15000, 0, 1e9, 300, origin},
           Case{"ENERGY 1.5 MeV Dose 1e14", 1.5e6, 0, 1e9, 300, origin},
           Case{"ENERGY 50 eV", 50, 0, 1e9, 300, origin},  // low, but said so
           Case{"ENERGY 15000\nTha 7 deg\nXMax 5 nm", 15000, 7, 50, 300, origin},
           Case{"Tha 7 degrees XMax 200 A Temperature 77 K", 200, 7, 200, 77, origin},
           Case{"XMax 0.1 um POS 1 2 3 nm", 200, 0, 1000, 300, Vector(10, 20, 30)},
           // Free text after a value stays free text, one letter too.
           Case{"ENERGY 2000 for a test\nXMax 300 a layer", 2000, 0, 300, 300, origin},
       }) {
    SCOPED_TRACE(c.text);
    auto p = Parse(c.text);
    EXPECT_DOUBLE_EQ(p->implant.energy, c.energy);
    EXPECT_DOUBLE_EQ(p->implant.Tha, c.tha);
    EXPECT_DOUBLE_EQ(p->sim->layer.XMax, c.xmax);
    EXPECT_DOUBLE_EQ(p->implant.temperature, c.temperature);
    EXPECT_EQ(p->sim->params().POS, c.pos);
  }
}

// A unit that cannot be the keyword's, a unit in other capitals, and an
// energy too low for an implant written without its unit stop the reading.
TEST(InputReaderDeath, UnitsThatWouldBeMisread) {
  struct Case { std::string text; int status; std::string message; };
  for (const Case& c : {
           // An energy with no unit below 100 eV stops with status 622, and the message offers
           // both the keV and the eV reading.
           Case{"ENERGY 15", 622,
                "line 1: ENERGY 15 is read in eV, and 15 eV is below 100 eV, lower than any implant.*ENERGY 15 keV, or "
                "15000.*ENERGY 15 eV if 15 eV is meant"},
           Case{"Dose 1e14\nENERGY 99.5", 622, "line 2: ENERGY 99.5 is read in eV"},
           Case{"ENERGY 15 kev", 621, "ENERGY reads a value in eV, or with one of the units eV, keV, MeV after it, but "
                                      "the unit \"kev\" is written in other capitals than keV"},
           Case{"ENERGY 15 mev", 621, "\"mev\" is written in other capitals than MeV"},
           Case{"ENERGY 15000\nXMax 5 keV", 621,
                "line 2: XMax reads a value in Å \\(angstrom, 10 Å = 1 nm\\), or with one of the units A, Å, angstrom, "
                "nm, um, µm after it, but \"keV\" is a unit of another quantity than XMax reads"},
           Case{"Tha 7 nm", 621, "\"nm\" is a unit of another quantity than Tha reads"},
           Case{"ENERGY 15 MeV", 622, "ENERGY 15000000 is outside what it accepts: at most 8000000 eV"},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EXIT(Parse(c.text), ExitedWithCode(c.status & 0xFF), "# Error: Input::ReadParameters, .*" + c.message);
  }
}

// The symbol names the species; Z and the mass are the physics. A symbol that
// is not the element of its Z would run one element under another's name.
TEST(InputReaderDeath, AtomSymbolsThatAreNotTheElementOfTheirZ) {
  struct Case { std::string text; std::string message; };
  for (const Case& c : {
           // A symbol whose element has a different Z stops with status 626. The message gives the
           // element of each number and both ways to correct the line.
           Case{"Atom Si 14 28.086 645\nAtom As 5 11.009 1480",
                "t.in line 2: Atom As 5 11.009: As is the symbol of Z 33, but Z 5 is B: the run would simulate B under "
                "the name As. Write Atom B 5 ... for B, or give As its own Z 33 and mass"},
           Case{"Atom Bo 5 11.009 1480", "Atom Bo 5 11.009: \"Bo\" is no element symbol; Z 5 is B: write Atom B 5"},
           Case{"Atom SI 14 28.086 645", "\"SI\" is no element symbol; write it as the periodic table does \\(Si, "
                                         "capitals count\\); Z 14 is Si"},
           Case{"Atom Uu 92 238 100", "Z 92 is U"},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EXIT(Parse(c.text), ExitedWithCode(626 & 0xFF), "# Error: Input::ReadParameters, .*" + c.message);
  }
}

TEST(InputReader, EveryElementOfTheTableIsAccepted) {
  // Each symbol with its own Z reads; first and last rows of the table and the usual dopants.
  for (const char* line : {"Atom H 1 1.008 100", "Atom He 2 4 100", "Atom B 5 11.009 1480", "Atom P 15 30.97 300",
                           "Atom As 33 74.92 285", "Atom In 49 114.8 108", "Atom Sb 51 121.76 211",
                           "Atom U 92 238 207", "Atom No 102 259 100"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Parse(line)->sim->model.species.NumberOfElements(), 1);
  }
}

// An Atom line may stop after its symbol, or after Z or the mass, or write
// "-" for a value: the rest comes from the periodic table of the symbol's
// element. A full line reads as it always has.
TEST(InputReader, AtomsByTheirSymbol) {
  struct Case { std::string text; int z; double mass, debye; };
  for (const Case& c : {
           // Missing values, or ones written "-", come from the table for the symbol; a value that
           // is written overrides the table's.
           Case{"Atom As", 33, 74.921595, 282},
           Case{"Atom Sb\nXTal 2 6 0 0 0 15", 51, 120.903812, 211},
           Case{"Atom In 49", 49, 114.903879, 108},
           Case{"Atom In 49 114.818", 49, 114.818, 108},
           Case{"Atom In - - 150", 49, 114.903879, 150},
           Case{"Atom In - 114.818 Dose 1e14", 49, 114.818, 108},
           Case{"Atom Germanium # the target\n", 32, 73.921178, 374},
           Case{"Atom As 33 74.922 285", 33, 74.922, 285},  // every value given: no table
           Case{"Atom As 33 74.922 285 300 ions", 33, 74.922, 285},
           Case{"Atom No 102 259 100", 102, 259, 100},  // beyond the table, given in full
       }) {
    SCOPED_TRACE(c.text);
    // Reports on stderr from the table lookups are captured and thrown away, so they do not reach
    // the test output.
    testing::internal::CaptureStderr();
    auto p = Parse(c.text);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(p->sim->model.species.NumberOfElements(), 1);
    const Species& s = p->sim->model.species.Goto(1);
    EXPECT_EQ(s.Z, c.z);
    EXPECT_DOUBLE_EQ(s.W, c.mass);
    EXPECT_DOUBLE_EQ(s.TDebye, c.debye);
  }
  // Two short lines in a row are two species; what follows still reads.
  testing::internal::CaptureStderr();
  // A short Atom line does not take the next line's keyword as a value: P is completed from the
  // table, and the next Atom and Dose still read.
  auto p = Parse("Atom P\nAtom Si 14 28.086 645\nDose 3e14");
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(p->sim->model.species.NumberOfElements(), 2);
  EXPECT_EQ(p->sim->model.species.Goto(1).Z, 15);
  EXPECT_EQ(p->sim->model.species.Goto(2).W, 28.086);
  EXPECT_EQ(p->implant.dose, 3e14);
}

TEST(InputReader, AStandInDebyeTemperatureIsReported) {
  testing::internal::CaptureStderr();
  auto p = Parse("Atom P\nAtom As");
  const std::string err = testing::internal::GetCapturedStderr();
  // P receives kUnmeasuredDebyeTemperature with a report naming its line; As has a table value and
  // is not mentioned.
  EXPECT_EQ(p->sim->model.species.Goto(1).TDebye, kUnmeasuredDebyeTemperature);
  EXPECT_NE(err.find("t.in line 1: Atom P takes the Debye temperature 300 K, a stand-in"), std::string::npos) << err;
  EXPECT_EQ(err.find("Atom As"), std::string::npos) << err;  // measured
  testing::internal::CaptureStderr();
  // An explicit 300 on a full line gives no report, even though it equals the value P received
  // above.
  Parse("Atom P 15 30.974 300");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(InputReaderDeath, ShortAtomLinesThatCannotBeCompleted) {
  struct Case { std::string text; int status; std::string message; };
  for (const Case& c : {
           // Each failure keeps its own status: 626 for symbol and Z, 605 for a lowercase symbol,
           // 607 past the table's Z 1 to 92, 621 for an unreadable number, 606 for the mass and
           // 622 for the Debye temperature.
           Case{"Atom Bo", 626, "t.in line 1: Atom Bo: \"Bo\" is no element symbol, so its Z, mass and Debye "
                                "temperature cannot be taken from the periodic table; write the symbol"},
           Case{"Atom SB", 626, "write it as the periodic table does \\(Sb, capitals count\\)"},
           Case{"Atom sb", 605, "Atom sb 0 0: the element symbol \"sb\" must begin with a capital"},
           Case{"Atom As 5", 626, "As is the symbol of Z 33, but Z 5 is B"},
           Case{"Atom Np", 607, "Atom Np 93: the periodic table here holds masses and Debye temperatures for Z 1 to 92"},
           Case{"Atom As 33 74,9", 621, "Atom reads the mass in amu, not \"74,9\": a comma is not a decimal point"},
           Case{"Atom As - -5", 606, "the mass -5 amu is not positive"},
           Case{"Atom As - - -1", 622, "the Debye temperature -1 K is negative"},
           Case{"Atom", 621, "Atom has no value: the file ends where the element symbol belongs"},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EXIT(Parse(c.text), ExitedWithCode(c.status & 0xFF), "# Error: Input::ReadParameters, .*" + c.message);
  }
}

// A word that resembles a keyword and is followed by what the keyword would
// read is a typo: the run would go on with the keyword's old value.
TEST(InputReaderDeath, MistypedKeywordsFollowedByAValue) {
  struct Case { std::string text, word, keyword; };
  for (const Case& c : {
           // A word that resembles a keyword and is followed by what that keyword reads stops with
           // status 623. This includes glued punctuation such as "Dose=3e14", one word, and a
           // lowercase first letter.
           Case{"Dose 1e14\nNumberOfImplant 2000", "NumberOfImplant", "NumberOfImplants"},
           Case{"Energie 5000", "Energie", "ENERGY"},
           Case{"LatticeParameters 5.6 5.6 5.6", "LatticeParameters", "LatticeParameter"},
           Case{"dose 3e14", "dose", "Dose"},
           Case{"Dose=3e14", "Dose=3e14", "Dose"},
           Case{"Dose: 3e14", "Dose:", "Dose"},
           Case{"verbose On", "verbose", "Verbose"},
           Case{"Temprature 10keV", "Temprature", "Temperature"},
           Case{"atom Si 14 28.086 645", "atom", "Atom"},
           Case{"atom As\nDose 1e14", "atom", "Atom"},
           Case{"Nextlayer XMin 50", "Nextlayer", "NextLayer"},
           Case{"HSTFile run1 ]", "HSTFile", "HSTFile\\["},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EXIT(Parse(c.text), ExitedWithCode(623 & 0xFF),
                "# Error: Input::ReadParameters, .*t.in line [12]: \"" + c.word + "\" is not a keyword, but it resembles " +
                    c.keyword + " and a value follows it");
  }
}

TEST(InputReader, WordsThatResembleKeywordsWithoutAValueAreReported) {
  testing::internal::CaptureStderr();
  // Without a following value, a word that resembles a keyword only warns, and Dose is still read.
  auto p = Parse("Dose 2e14\nthe energy of the ion, its Divergance and\nDivergance of the beam\nits tha");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p->implant.dose, 2e14);
  for (const char* m : {"# Warning: Input::ReadParameters, ",
                        "t.in line 2: \"energy\" is not a keyword and is skipped as free text, but it resembles ENERGY",
                        "line 3: \"Divergance\" is not a keyword and is skipped as free text, but it resembles Divergence",
                        "line 4: \"tha\" is not a keyword"}) {
    EXPECT_NE(err.find(m), std::string::npos) << m << "\n" << err;
  }
  // Inside a sentence a word a few letters from a keyword is prose.
  EXPECT_EQ(err.find("line 2: \"Divergance\""), std::string::npos) << err;
  // Common words near short keywords (Tha, Dose, Atom, Therm) are not taken for them.
  testing::internal::CaptureStderr();
  // No report is expected for common words close to the short keywords.
  Parse("the Tho of it: done, as atoms rose, Thermal there");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Prose in the examples' style reads as free text, without a stop or a false
// note; a keyword stands first on its line or after another keyword's value,
// and a typo there is still caught.
TEST(InputReaderDeath, ProseIsFreeTextAndTyposWhereKeywordsStandAreCaught) {
  // Each piece of prose sits between two keywords; both must still be read, and no warning may
  // mention its words.
  for (const char* prose : {"output every 100 ions", "the energy of 5 keV", "Simulated with energies 5 keV",
                            "a beam of dose 1e14, then anneal", "we rotate the wafer by Phi= 22 degrees",
                            "every 100 ions the profile is written", "ions: 1000, temperature 300"}) {
    SCOPED_TRACE(prose);
    testing::internal::CaptureStderr();
    auto p = Parse(std::string("Dose 2e14\n") + prose + "\nNumberOfImplants 50");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p->implant.dose, 2e14);
    EXPECT_EQ(p->implant.NumberOfImplants, 50);
    EXPECT_EQ(err.find("every"), std::string::npos) << err;
    EXPECT_EQ(err.find("energies"), std::string::npos) << err;
  }
  struct Case { const char* text; const char* word; const char* keyword; };
  for (const Case& c : {
           // Typos are caught at each place a keyword stands: first on a line (leading blanks
           // allowed), after another keyword's value, after a text's closing ], and after a
           // keyword that takes no value.
           Case{"Dose 1e14\nEnrgy 5000", "Enrgy", "ENERGY"},
           Case{"Dose 1e14 Enrgy 5000", "Enrgy", "ENERGY"},
           Case{"Dose 1e14\n  NumberOfImplant 100 # ions", "NumberOfImplant", "NumberOfImplants"},
           Case{"HSTFile[ run ] Temprature 300", "Temprature", "Temperature"},
           Case{"NextLayer\nenergy 2000", "energy", "ENERGY"},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EXIT(Parse(c.text), ExitedWithCode(623 & 0xFF),
                std::string("\"") + c.word + "\" is not a keyword, but it resembles " + c.keyword);
  }
}

TEST(InputReader, AtomsSitesAndPairs) {
  // XTal takes an element, a type, a position and an energy; XTal2 takes two elements, the first
  // one's fraction, a type, a position and two energies. Each SpecificPotential sets type[Z1][Z2].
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
  // A one-element site repeats its element and energy in the second fields with a fraction of 1.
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
  // The later SpecificPotential 5 14 overwrites the first (3 becomes 2), and the pair is not
  // mirrored, so [14][5] stays 0.
  EXPECT_EQ(p->sim->model.potentials.type[5][14], 2);
  EXPECT_EQ(p->sim->model.potentials.type[0][99], 1);
  EXPECT_EQ(p->sim->model.potentials.type[14][5], 0);
  // A whole number written with a decimal point is that number.
  EXPECT_EQ(Parse("Atom Si 14.0 28.086 645")->sim->model.species.Goto(1).Z, 14);
}

TEST(InputReaderDeath, WrongAtomsAndPairs) {
  struct Case { std::string text; int status; const char* message; };
  for (const Case& c : {
           // Statuses differ by cause: 606 for the mass, 605 for the symbol, 607 for Z outside 1
           // to 102, 604 for a SpecificPotential Z outside 0 to 99, and 609 for integers past 32
           // bits.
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
  // NextSimulation closes the current record, and the next one starts from its values. The
  // trailing NextSimulation therefore gives a third record with energy 2000 and dose 5e14.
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
  // Text fields keep the trailing blank of the text reading.
  EXPECT_STREQ(first.EDTFile, "Si100 ");
  // Each NextLayer starts again from the reset values.
  const LayerRecord& second = p->sim->model.layers.Goto(2);
  EXPECT_EQ(second.kind, 0);
  EXPECT_EQ(second.XMin, 200.0);
  EXPECT_EQ(second.XMax, 1e9);
  EXPECT_EQ(second.latticeParameters, Vector(5.6, 5.6, 5.6));
  EXPECT_EQ(second.sites.NumberOfElements(), 0);
  EXPECT_STREQ(second.EDTFile, "");
  // The third layer is opened by the final NextLayer and holds only the reset values.
  const LayerRecord& third = p->sim->model.layers.Goto(3);
  EXPECT_EQ(third.latticeParameters, Vector(5.431, 5.431, 5.431));
  EXPECT_EQ(third.angles, Vector(90, 90, 90));
}

// An input beyond what any run reads is refused before it is held whole or set up.
TEST(InputReaderDeath, InputsBeyondTheBoundsOfARun) {
  std::string simulations;
  for (int i = 1; i < kMaxSimulations; ++i) simulations += "NextSimulation\n";
  EXPECT_EQ(Parse(simulations)->sim->simulations.NumberOfElements(), kMaxSimulations);
  EXPECT_EXIT(Parse(simulations + "Dose 1e14\nNextSimulation\n"), ExitedWithCode(625 & 0xFF),
              "t.in line 1001: NextSimulation begins simulation 1001, but a run holds at most 1000 simulations");
  // One byte more than kMaxInputBytes of spaces exceeds the limit. /dev/zero never ends, so the
  // reading must stop on size rather than at the end of the file.
  EXPECT_EXIT(Parse("Dose 1e14\n" + std::string(kMaxInputBytes, ' ')), ExitedWithCode(625 & 0xFF),
              "t.in holds more than 16777216 bytes \\(16 MB\\), more than any input of keywords");
  EXPECT_EXIT(
      {
        Input in("/dev/zero");
        in.ReadParameters();
      },
      ExitedWithCode(625 & 0xFF), "/dev/zero holds more than 16777216 bytes");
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
