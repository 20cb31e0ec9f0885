/*
 * Checks that WriteSweepTables turns a list of CaseResults, each pointing at its SweepCase and
 * holding a parsed summary.json, into table.csv and table.json in a given folder. The first test
 * passes a BF2 case whose summary has two species and a B case with one species. It reads the CSV
 * back through Lines and CsvCell and the JSON through JsonValue, checking one row per case and
 * species, empty cells and nulls for absent values, and junction columns drawn from every row. The
 * second test gives a folder that cannot exist and expects a SweepError naming the file.
 */
#include "farm/sweep_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace morvex {
namespace {

// A summary.json as a run writes it: BF2 gives two species rows; B's dual
// Pearson fitted, F's not (nulls); the junction levels differ per species.
const char* kBf2Summary = R"({ "schema": "morvex-summary/1", "input": "in.txt",
  "simulations": [
    { "simulation": 1, "ion": "BF2", "energy_keV": 25, "tilt_deg": 7, "twist_deg": -23, "dose_cm2": 1e+15,
      "ions_simulated": 200, "species": [
      { "species": 1, "symbol": "B", "rp_nm": 48.2, "drp_nm": 31.5, "skewness": 1.21, "kurtosis": 5.02,
        "retained_dose_cm2": 9.8e+14, "virtual_ions": 612,
        "dual_pearson": { "fitted": true,
                          "head": { "rp_nm": 55.86, "drp_nm": 31.09, "skewness": 0.1722, "kurtosis": 3.09 },
                          "tail": { "rp_nm": 134.5, "drp_nm": 45.25, "skewness": 0.0014, "kurtosis": 3.051 },
                          "tail_dose_fraction": 0.03711, "rms_log10": 0.031, "within_0_1_decade": true,
                          "reason": null },
        "junctions": [ { "level_cm3": 1e+17, "depth_nm": 161, "min_nm": 152, "max_nm": 170 },
                       { "level_cm3": 1e+16, "depth_nm": 212, "min_nm": null, "max_nm": 240 } ] },
      { "species": 3, "symbol": "F", "rp_nm": 20.5, "drp_nm": 12, "skewness": 0.5, "kurtosis": 3.5,
        "dual_pearson": { "fitted": false, "head": null, "tail": null, "tail_dose_fraction": null,
                          "reason": "only 2 bins, simulate more ions" },
        "junctions": [ { "level_cm3": 1e+17, "depth_nm": null } ] } ] } ] })";

// A minimal summary with no species number, no dual_pearson and no input name, and a single
// junction level, 5e+18, that kBf2Summary lacks. The table must still give that level a column,
// left empty in the BF2 rows.
const char* kBSummary = R"({ "schema": "morvex-summary/1", "simulations": [
    { "ion": "B", "energy_keV": 5, "tilt_deg": 0, "twist_deg": 0, "dose_cm2": 1e14, "ions_simulated": 200,
      "species": [ { "symbol": "B", "rp_nm": 20, "junctions": [ { "level_cm3": 5e+18, "depth_nm": 30 } ] } ] } ] })";

// getline drops the final newline without adding an empty element, so a header plus three rows
// gives four entries.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The CSV cell of `column` in data row `row` (the header is row 0).
std::string CsvCell(const std::vector<std::string>& lines, size_t row, const std::string& column) {
  // getline with ',' yields "" between two commas but nothing after a trailing comma, so one empty
  // cell is added by hand; without it a last empty column would read "<missing>".
  auto split = [](const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string c; std::getline(in, c, ',');) cells.push_back(c);
    if (!line.empty() && line.back() == ',') cells.push_back("");
    return cells;
  };
  const std::vector<std::string> head = split(lines.at(0)), cells = split(lines.at(row));
  for (size_t i = 0; i < head.size(); ++i)
    if (head[i] == column) return i < cells.size() ? cells[i] : "<missing>";
  // The distinct fallbacks "<missing>" (row too short) and "<no column …>" (header lacks the name)
  // make a failed expectation show which of the two went wrong.
  return "<no column " + column + ">";
}

TEST(SweepTable, OneRowPerCaseAndSpeciesWithNullsEmptyAndEveryJunctionLevel) {
  // The oxide_nm cells ("5", "10") can only come from these settings, because neither summary
  // holds an oxide value.
  SweepCase bf2{.number = 1, .settings = {{Axis::kSpecies, "BF2"}, {Axis::kOxide, "5"}}};
  SweepCase b{.number = 2, .settings = {{Axis::kSpecies, "B"}, {Axis::kOxide, "10"}}};
  // The second case has an empty png, which must give an empty png cell in its row.
  const std::vector<CaseResult> results = {
      {.sweepCase = &bf2, .folder = "cases/001_BF2_ox5nm", .png = "png/001_BF2_ox5nm.png",
       .summary = JsonValue::Parse(kBf2Summary)},
      {.sweepCase = &b, .folder = "cases/002_B_ox10nm", .png = "", .summary = JsonValue::Parse(kBSummary)}};
  test::TempDir dir;
  WriteSweepTables(results, dir.Path());

  const std::vector<std::string> csv = Lines(test::ReadFile(dir.File("table.csv")));
  // One header, then rows 1 and 2 for BF2's species B and F, then row 3 for the B case.
  ASSERT_EQ(csv.size(), 4u) << test::ReadFile(dir.File("table.csv"));
  // rfind(prefix, 0) == 0 is a starts-with test: the fixed leading columns are pinned, while the
  // dual Pearson, junction and png columns after them are found by name.
  EXPECT_EQ(csv[0].rfind("case,folder,ion,species,energy_keV,tilt_deg,twist_deg,dose_cm2,oxide_nm,temperature_K,"
                         "ions_simulated,rp_nm,drp_nm,skewness,kurtosis,lateral_straggle_nm,lateral_kurtosis,"
                         "peak_concentration_cm3,",
                         0),
            0u)
      << csv[0];
  EXPECT_EQ(CsvCell(csv, 1, "species"), "B");
  EXPECT_EQ(CsvCell(csv, 2, "species"), "F");
  EXPECT_EQ(CsvCell(csv, 2, "ion"), "BF2");
  EXPECT_EQ(CsvCell(csv, 1, "oxide_nm"), "5");
  EXPECT_EQ(CsvCell(csv, 3, "oxide_nm"), "10");
  // The dose is written in the summary as 1e+15, and the cell must read exactly "1e+15".
  EXPECT_EQ(CsvCell(csv, 1, "dose_cm2"), "1e+15");
  EXPECT_EQ(CsvCell(csv, 1, "tail_dose_fraction"), "0.03711");
  EXPECT_EQ(CsvCell(csv, 1, "head_kurtosis"), "3.09");
  EXPECT_EQ(CsvCell(csv, 1, "dual_fitted"), "true");
  EXPECT_EQ(CsvCell(csv, 2, "dual_fitted"), "false");
  // F's tail is null in its summary, so its tail_rp_nm cell is empty; kBSummary has no temperature
  // at all, which also gives an empty cell.
  EXPECT_EQ(CsvCell(csv, 2, "tail_rp_nm"), "");
  EXPECT_EQ(CsvCell(csv, 3, "temperature_K"), "");
  // Levels of all rows, in order of first appearance; a row without one is empty.
  EXPECT_EQ(CsvCell(csv, 1, "junction_1e+17_nm"), "161");
  // min_nm of the 1e+16 level is null while max_nm is 240, so each field of a junction gets its
  // own column and its own empty cell.
  EXPECT_EQ(CsvCell(csv, 1, "junction_1e+16_min_nm"), "");
  EXPECT_EQ(CsvCell(csv, 1, "junction_1e+16_max_nm"), "240");
  // F has the 1e+17 level with a null depth, which gives an empty cell rather than a missing
  // column.
  EXPECT_EQ(CsvCell(csv, 2, "junction_1e+17_nm"), "");
  // The 5e+18 level appears only in the second case, yet the column exists for every row and is
  // empty in row 1.
  EXPECT_EQ(CsvCell(csv, 3, "junction_5e+18_nm"), "30");
  EXPECT_EQ(CsvCell(csv, 1, "junction_5e+18_nm"), "");
  EXPECT_EQ(CsvCell(csv, 1, "png"), "png/001_BF2_ox5nm.png");
  EXPECT_EQ(CsvCell(csv, 3, "png"), "");

  const JsonValue json = JsonValue::Parse(test::ReadFile(dir.File("table.json")));
  EXPECT_EQ(json["schema"].Text(), "morvex-table/1");
  // The JSON holds the same three rows as the CSV; index 1 is BF2's F row.
  ASSERT_EQ(json["rows"].Items().size(), 3u);
  const JsonValue& f = json["rows"].Items()[1];
  EXPECT_EQ(f["species"].Text(), "F");
  // In the JSON the case number is a number and dual_fitted a bool, where the CSV had text.
  EXPECT_EQ(f["case"].Number(), 1);
  EXPECT_TRUE(f["tail_rp_nm"].IsNull());
  // F has no 1e+16 junction, so the JSON gives null where the CSV would have an empty cell.
  EXPECT_TRUE(f["junction_1e+16_nm"].IsNull());
  EXPECT_EQ(f["dual_fitted"].kind(), JsonValue::Kind::kBool);
  EXPECT_TRUE(json["rows"].Items()[2]["temperature_K"].IsNull());
  // Row 0 is BF2's B, whose 1e+16 junction depth is 212.
  EXPECT_EQ(json["rows"].Items()[0]["junction_1e+16_nm"].Number(), 212);
  // Written aside and renamed: nothing else is left in the folder.
  size_t files = 0;
  // Counts every entry, directories included; (void)e only silences the unused variable. Any file
  // left behind by the write would make the count exceed 2.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files, (void)e;
  EXPECT_EQ(files, 2u);
}

TEST(SweepTable, UnwritableFolderStopsWithTheReason) {
  SweepCase c{.number = 1, .settings = {}};
  const std::vector<CaseResult> results = {
      {.sweepCase = &c, .folder = "cases/001", .png = "", .summary = JsonValue::Parse(kBSummary)}};
  try {
    // The folder's parent does not exist, so nothing can be written; reaching the next line means
    // no exception was thrown.
    WriteSweepTables(results, "/nonexistent-folder/sub");
    ADD_FAILURE() << "written";
  } catch (const SweepError& e) {
    // The message must carry the full path of table.csv; an exception of any other type escapes
    // the catch and fails the test.
    EXPECT_NE(std::string(e.what()).find("cannot write /nonexistent-folder/sub/table.csv"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace morvex
