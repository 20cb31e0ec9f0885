/*
 * Checks ParseSweepGrid. Comment and blank lines are skipped, and axes are stored in a fixed order
 * whatever order they are written in. Values stay as the text written. Every refusal is a
 * SweepError whose message starts with the file name and, for a bad line, its number.
 */
#include "farm/sweep_grid.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex {
namespace {

TEST(SweepGrid, ReadsAxesInGridOrderWithValuesAsWritten) {
  // Dose is written first but stored third, after species and energy; 15.0 keeps its spelling, and
  // the trailing # comment is dropped from the dose values.
  const SweepGrid grid = ParseSweepGrid(
      "# B and BF2 table\n"
      "dose_cm2: 1e14 1e15   # two doses\n"
      "base: b.in\n"
      "\n"
      "species: B BF2\n"
      "energy_keV: 5 15.0\n"
      "ions: 200\n",
      "t.grid");
  EXPECT_EQ(grid.base, "b.in");
  EXPECT_EQ(grid.ions, 200);
  ASSERT_EQ(grid.axes.size(), 3u);
  EXPECT_EQ(grid.axes[0].axis, Axis::kSpecies);
  EXPECT_EQ(grid.axes[1].axis, Axis::kEnergy);
  EXPECT_EQ(grid.axes[1].values, (std::vector<std::string>{"5", "15.0"}));
  EXPECT_EQ(grid.axes[2].axis, Axis::kDose);
  EXPECT_EQ(grid.axes[2].values, (std::vector<std::string>{"1e14", "1e15"}));
}

// Each bad line is refused with its line number, the problem and the fix.
TEST(SweepGrid, RefusesBadLinesNamingLineAndFix) {
  // Each bad line pairs a phrase of its problem with a phrase of its fix; both are looked for
  // anywhere in the message.
  const struct {
    const char* line;
    const char* problem;
    const char* fix;
  } kCases[] = {
      {"energy 5", "has no ':'", "the keys being base, ions, species"},
      {"enrgy_keV: 5", "unknown key \"enrgy_keV\"", "the keys are"},
      {"energy keV: 5", "must be one word", "write \"key: values\""},
      {"energy_keV:", "has no value", "at least one value"},
      {"energy_keV: 1O", "\"1O\" is not allowed", "ion energies in keV"},
      {"energy_keV: 0.01", "\"0.01\" is not allowed", "0.1 to 8000"},
      {"energy_keV: 5 5", "listed twice", "list each value once"},
      {"tilt_deg: 91", "\"91\" is not allowed", "-90 to 90"},
      {"twist_deg: -361", "is not allowed", "-360 to 360"},
      {"dose_cm2: 0", "\"0\" is not allowed", "above 0"},
      {"dose_cm2: nan", "is not allowed", "doses in ions/cm^2"},
      {"oxide_nm: 0", "is not allowed", "above 0"},
      {"temperature_K: 2500", "is not allowed", "up to 2000"},
      {"species: b", "no ion formula", "Atom symbols"},
      {"species: ../x", "no ion formula", "Atom symbols"},
      {"ions: 10.5", "one whole number", "ions: 1000"},
      {"ions: 10 20", "one whole number", "ions: 1000"},
      {"base: a.in b.in", "base names one file", "without spaces"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    try {
      ParseSweepGrid(std::string("# a GRID\n") + c.line + "\n", "t.grid");
      ADD_FAILURE() << "accepted";
    } catch (const SweepError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("t.grid line 2: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.problem), std::string::npos) << what;
      EXPECT_NE(what.find(c.fix), std::string::npos) << what;
    }
  }
}

TEST(SweepGrid, RefusesMissingOrRepeatedKeys) {
  const struct {
    const char* text;
    const char* message;
  } kCases[] = {
      {"energy_keV: 5\n", "t.grid: no base input; add a line \"base: FILE\""},
      {"base: a.in\nbase: b.in\n", "t.grid line 2: key \"base\" given twice; put all its values on one line"},
      {"base: a.in\ntilt_deg: 0\n\ntilt_deg: 7\n", "t.grid line 4: key \"tilt_deg\" given twice"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    try {
      ParseSweepGrid(c.text, "t.grid");
      ADD_FAILURE() << "accepted";
    } catch (const SweepError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace morvex
