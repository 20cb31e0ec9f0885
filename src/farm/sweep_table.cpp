/*
 * Builds the sweep's table rows and writes the same rows as CSV and JSON. There is one row per
 * species of each case's last simulation. Each row has the case and implant columns, the
 * SpeciesColumns, three columns for each junction level gathered across all results, then png.
 * Every row therefore has the same columns in the same order, and the CSV header is taken from the
 * first row.
 */
#include "farm/sweep_table.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "output/output_folder.h"

namespace morvex {

namespace {

// One column: its name and where its value is in a species entry of summary.json.
struct Column {
  const char* name;
  std::vector<const char*> path;
};

const std::vector<Column>& SpeciesColumns() {
  // The list is built once. Each path is a chain of keys followed through nested objects, starting
  // at the species entry.
  static const std::vector<Column> columns = {
      {"rp_nm", {"rp_nm"}},
      {"drp_nm", {"drp_nm"}},
      {"skewness", {"skewness"}},
      {"kurtosis", {"kurtosis"}},
      {"lateral_straggle_nm", {"lateral_straggle_nm"}},
      {"lateral_kurtosis", {"lateral_kurtosis"}},
      {"peak_concentration_cm3", {"peak_concentration_cm3"}},
      {"peak_depth_nm", {"peak_depth_nm"}},
      {"retained_dose_cm2", {"retained_dose_cm2"}},
      {"backscattered_fraction", {"backscattered_fraction"}},
      {"transmitted_fraction", {"transmitted_fraction"}},
      {"dual_fitted", {"dual_pearson", "fitted"}},
      {"head_rp_nm", {"dual_pearson", "head", "rp_nm"}},
      {"head_drp_nm", {"dual_pearson", "head", "drp_nm"}},
      {"head_skewness", {"dual_pearson", "head", "skewness"}},
      {"head_kurtosis", {"dual_pearson", "head", "kurtosis"}},
      {"tail_rp_nm", {"dual_pearson", "tail", "rp_nm"}},
      {"tail_drp_nm", {"dual_pearson", "tail", "drp_nm"}},
      {"tail_skewness", {"dual_pearson", "tail", "skewness"}},
      {"tail_kurtosis", {"dual_pearson", "tail", "kurtosis"}},
      {"tail_dose_fraction", {"dual_pearson", "tail_dose_fraction"}},
      {"dual_rms_log10", {"dual_pearson", "rms_log10"}},
      {"dual_within_0_1_decade", {"dual_pearson", "within_0_1_decade"}},
      {"bin_width_nm", {"bin_width_nm"}},
      {"virtual_ions", {"virtual_ions"}},
  };
  return columns;
}

std::string Number(double x) {
  // For example, %.6g writes 1.23456789e15 as "1.23457e+15". NaN and infinities become empty
  // cells.
  if (!std::isfinite(x)) return "";
  char text[40];
  std::snprintf(text, sizeof(text), "%.6g", x);
  return text;
}

// A value as CSV text: empty for null or absent.
std::string Cell(const JsonValue& v) {
  // Arrays and objects also give an empty cell.
  switch (v.kind()) {
    case JsonValue::Kind::kNumber: return Number(v.Number());
    case JsonValue::Kind::kBool: return v.Bool() ? "true" : "false";
    case JsonValue::Kind::kString: return v.Text();
    default: return "";
  }
}

// CSV quoting: a field with a comma, quote or line break goes in quotes.
std::string Csv(const std::string& field) {
  // For example, the field a"b,c becomes "a""b,c", with its quote doubled.
  if (field.find_first_of(",\"\n\r") == std::string::npos) return field;
  std::string out = "\"";
  for (char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += std::string("\\") + c;
    else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof(esc), "\\u%04x", c);
      out += esc;
    } else out += c;
  }
  return out + "\"";
}

std::string JsonCell(const JsonValue& v) {
  switch (v.kind()) {
    // JSON has no NaN or infinity, so a non-finite number is written as null.
    case JsonValue::Kind::kNumber: return std::isfinite(v.Number()) ? Number(v.Number()) : "null";
    case JsonValue::Kind::kBool: return v.Bool() ? "true" : "false";
    case JsonValue::Kind::kString: return Json(v.Text());
    default: return "null";
  }
}

const JsonValue& At(const JsonValue& entry, const std::vector<const char*>& path) {
  const JsonValue* v = &entry;
  for (const char* key : path) v = &(*v)[key];
  return *v;
}

// One row: a named cell per column, in column order, as JSON values' text or CSV text.
struct Row {
  // The two lists run in parallel: same names, same order, one holding CSV text and the other JSON
  // text.
  std::vector<std::pair<std::string, std::string>> csv, json;
  void Add(const std::string& name, const JsonValue& v) {
    csv.push_back({name, Cell(v)});
    json.push_back({name, JsonCell(v)});
  }
  void AddText(const std::string& name, const std::string& text) {
    csv.push_back({name, text});
    json.push_back({name, Json(text)});
  }
  // The text is a number already formatted, so JSON writes it unquoted, or null when it is empty.
  void AddNumberText(const std::string& name, const std::string& text) {
    csv.push_back({name, text});
    json.push_back({name, text.empty() ? "null" : text});
  }
};

// The junction levels of every row, in the order they first appear.
std::vector<double> Levels(const std::vector<CaseResult>& results) {
  // Levels are merged by exact equality, in the order they are first met, which sets the order of
  // the junction columns. Non-finite levels are skipped because a NaN would never match and would
  // repeat.
  std::vector<double> levels;
  for (const CaseResult& r : results)
    for (const JsonValue& sim : r.summary["simulations"].Items())
      for (const JsonValue& sp : sim["species"].Items())
        for (const JsonValue& j : sp["junctions"].Items()) {
          const double level = j["level_cm3"].Number();
          bool known = false;
          for (double l : levels) known = known || l == level;
          if (!known && std::isfinite(level)) levels.push_back(level);
        }
  return levels;
}

std::vector<Row> Rows(const std::vector<CaseResult>& results) {
  const std::vector<double> levels = Levels(results);
  std::vector<Row> rows;
  for (const CaseResult& r : results) {
    const std::vector<JsonValue>& sims = r.summary["simulations"].Items();
    // A case with no simulation gives no row.
    if (sims.empty()) continue;
    // A case is one implant: its last simulation (the last part of a split dose).
    const JsonValue& sim = sims.back();
    for (const JsonValue& sp : sim["species"].Items()) {
      Row row;
      row.AddNumberText("case", std::to_string(r.sweepCase->number));
      row.AddText("folder", r.folder);
      row.Add("ion", sim["ion"]);
      row.Add("species", sp["symbol"]);
      row.Add("energy_keV", sim["energy_keV"]);
      row.Add("tilt_deg", sim["tilt_deg"]);
      row.Add("twist_deg", sim["twist_deg"]);
      row.Add("dose_cm2", sim["dose_cm2"]);
      // Oxide and temperature come from the sweep case's axis values, not from the summary.
      row.AddNumberText("oxide_nm", r.sweepCase->Value(Axis::kOxide));
      row.AddNumberText("temperature_K", r.sweepCase->Value(Axis::kTemperature));
      row.Add("ions_simulated", sim["ions_simulated"]);
      for (const Column& c : SpeciesColumns()) row.Add(c.name, At(sp, c.path));
      for (double level : levels) {
        // For example, the level 1e17 gives "junction_1e+17" as the prefix of three columns.
        const std::string name = "junction_" + Number(level);
        const JsonValue* found = nullptr;
        for (const JsonValue& j : sp["junctions"].Items())
          if (j["level_cm3"].Number() == level) found = &j;
        static const JsonValue kNone;
        // A species without this level gets its three cells from a default JsonValue, so every row
        // keeps the same columns.
        const JsonValue& j = found != nullptr ? *found : kNone;
        row.Add(name + "_nm", j["depth_nm"]);
        row.Add(name + "_min_nm", j["min_nm"]);
        row.Add(name + "_max_nm", j["max_nm"]);
      }
      row.AddText("png", r.png);
      rows.push_back(row);
    }
  }
  return rows;
}

void Write(const std::string& path, const std::string& content) {
  if (!WriteFileAtomically(path, content))
    throw SweepError("cannot write " + path + " (" + std::strerror(errno) +
                     "): free space or make the folder writable and run again; finished cases are kept");
}

}  // namespace

void WriteSweepTables(const std::vector<CaseResult>& results, const std::string& folder) {
  const std::vector<Row> rows = Rows(results);
  // With no rows, table.csv is empty and table.json holds an empty "rows" array.
  std::string csv, json = "{ \"schema\": \"morvex-table/1\",\n  \"rows\": [";
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (i == 0) {
      for (size_t k = 0; k < row.csv.size(); ++k) csv += (k ? "," : "") + row.csv[k].first;
      csv += "\n";
    }
    json += i ? ",\n    { " : "\n    { ";
    for (size_t k = 0; k < row.csv.size(); ++k) {
      csv += (k ? "," : "") + Csv(row.csv[k].second);
      json += (k ? ", " : "") + Json(row.json[k].first) + ": " + row.json[k].second;
    }
    csv += "\n";
    json += " }";
  }
  json += " ] }\n";
  // table.csv is replaced before table.json. If the second write fails, table.csv is already new.
  Write(folder + "/table.csv", csv);
  Write(folder + "/table.json", json);
}

}  // namespace morvex
