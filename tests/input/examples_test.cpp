// The example inputs: their notes hide no keyword, every keyword line is read,
// and the report of one of them matches a fixture written from the report's formats.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/crystal_frame.h"
#include "input/input_fixture.h"

namespace morvex {
namespace {

using test::ReadFile;
using test::TempDir;

// MORVEX_SOURCE_DIR comes from the build as a compile definition, so the examples are read from
// the source tree.
const std::string kExamples = std::string(MORVEX_SOURCE_DIR) + "/examples/";

// The Input is never read; it only serves as the table that RegisterKeywords fills, and the set
// drops any name registered twice.
std::set<std::string> KeywordNames() {
  Simulation sim;
  ImplantRecord implant;
  Input in("unused");
  RegisterKeywords(in, sim, implant);
  std::set<std::string> names;
  for (const Token& t : in.Keywords()) names.insert(t.name);
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream is(text);
  for (std::string line; std::getline(is, line);) lines.push_back(line);
  return lines;
}

// The counts a full read of the example must give: species, layers and simulations.
struct Example { const char* file; int species, layers, simulations; };

TEST(Examples, NotesHideNoKeywordAndEveryKeywordLineIsRead) {
  const std::set<std::string> names = KeywordNames();
  // Adding or removing a keyword changes this count, which must then be updated here.
  ASSERT_EQ(names.size(), 94u);
  for (const Example& e : {Example{"B_Si_7tilt.in", 2, 1, 1}, Example{"B_Si_channel.in", 2, 1, 1},
                           Example{"As_Si.in", 2, 1, 1}, Example{"B_SiGe_on_Si.in", 3, 2, 1},
                           Example{"B_Si_amorphous_cap.in", 2, 2, 1}, Example{"As_Si_dose_split.in", 2, 1, 3},
                           Example{"B_Si_screen_oxide.in", 3, 2, 1}, Example{"As_Si_source_drain.in", 2, 1, 1},
                           Example{"BF2_Si.in", 3, 1, 1}}) {
    SCOPED_TRACE(e.file);
    const std::string text = ReadFile(kExamples + e.file);
    ASSERT_FALSE(text.empty());
    int keywordLines = 0;
    for (const std::string& line : Lines(text)) {
      std::istringstream words(line);
      std::string first;
      if (!(words >> first)) continue;
      // On a note line every word after the first is checked, since the loop reads a new word
      // before its first test; the first word itself, such as "#Dose", is not checked.
      if (first[0] == '#') {
        for (std::string w = first; words >> w;) EXPECT_EQ(names.count(w), 0u) << "note word " << w;
      } else {
        // Any other non-blank line must begin with an exact keyword name, and that line is counted
        // once.
        EXPECT_EQ(names.count(first), 1u) << "not a keyword: " << first;
        ++keywordLines;
      }
    }
    // The reader's count of keyword occurrences must equal the number of keyword lines, so no line
    // holds a second keyword among its trailing words.
    EXPECT_EQ(test::Parse(text)->count, keywordLines);
    TempDir dir;
    auto sim = test::ReadInputIn(dir, text);
    EXPECT_EQ(sim->model.species.NumberOfElements(), e.species);
    EXPECT_EQ(sim->model.layers.NumberOfElements(), e.layers);
    EXPECT_EQ(sim->simulations.NumberOfElements(), e.simulations);
  }
}

// The examples describe (100) wafers by their <110> flat, from which a
// process sheet measures the twist. Each beam, in crystal axes, is the one the
// example had when its twist was measured from [010]: Phi = that twist - 45.
TEST(Examples, TwistFromTheFlatKeepsEachBeam) {
  struct Case { const char* file; double twistFrom010; };
  for (const Case& c : {Case{"B_Si_7tilt.in", 22}, Case{"As_Si.in", 30}, Case{"As_Si_dose_split.in", 22},
                        Case{"As_Si_source_drain.in", 22}, Case{"BF2_Si.in", 22}, Case{"B_SiGe_on_Si.in", 22},
                        Case{"B_Si_screen_oxide.in", 22}}) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    auto sim = test::ReadInputIn(dir, ReadFile(kExamples + c.file));
    // All these examples use the (100) surface with the flat along 0 1 1, which is what the
    // comparison below assumes.
    EXPECT_EQ(sim->params().ABC, Vector(1, 0, 0));
    EXPECT_EQ(sim->params().FLAT, Vector(0, 1, 1));
    CrystalFrame now, before;
    BuildCrystalFrame(now, sim->params().ABC, sim->params().FLAT, 0.0, 0.0, 0);
    // The frame with its flat along [010] measures the twist in the way the examples once did.
    BuildCrystalFrame(before, Vector(1, 0, 0), Vector(0, 1, 0), 0.0, 0.0, 0);
    const ImplantRecord& r = sim->simulations.Goto(1);
    // For instance, a twist of 22 from [010] gives Phi −23, and As_Si's 30 gives −15.
    EXPECT_EQ(r.Phi, c.twistFrom010 - 45.0);
    const Vector beam = BeamFromAngles(now, r.Tha, r.Phi);
    const Vector older = BeamFromAngles(before, r.Tha, c.twistFrom010);
    // The beam built from the flat with Phi must match the one built from [010] with the old twist
    // to within 1e-9.
    EXPECT_NEAR((beam - older).Norm(), 0.0, 1e-9) << beam << " against " << older;
  }
  // The worked example of docs/keywords.md: Tha 7, Phi 27 from FLAT 0 1 1.
  CrystalFrame frame;
  BuildCrystalFrame(frame, Vector(1, 0, 0), Vector(0, 1, 1), 0.0, 0.0, 0);
  const Vector beam = BeamFromAngles(frame, 7.0, 27.0);
  // The tolerance of 5e-6 matches the five decimals given for each component.
  EXPECT_NEAR(beam.x, 0.99255, 5e-6);
  EXPECT_NEAR(beam.y, 0.11590, 5e-6);
  EXPECT_NEAR(beam.z, -0.03766, 5e-6);
}

TEST(Examples, ReportOfTheTiltedBoronImplant) {
  TempDir dir;
  // Naming the input B_Si_7tilt.in puts the output in the folder DB_Si_7tilt.in opened on the next
  // line.
  test::ReadInputIn(dir, ReadFile(kExamples + "B_Si_7tilt.in"), "B_Si_7tilt.in");
  const std::vector<std::string> got = Lines(ReadFile(dir.File("DB_Si_7tilt.in/Parameters.out")));
  const std::vector<std::string> want =
      Lines(ReadFile(std::string(MORVEX_SOURCE_DIR) + "/tests/input/fixtures/B_Si_7tilt.Parameters.out"));
  ASSERT_FALSE(want.empty());
  // Looping to the longer length reports missing and extra lines as "<missing>" or "<extra>"
  // instead of stopping at the shorter file; lines are numbered from 1.
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    EXPECT_EQ(i < got.size() ? got[i] : "<missing>", i < want.size() ? want[i] : "<extra>") << "line " << i + 1;
  }
}

}  // namespace
}  // namespace morvex
