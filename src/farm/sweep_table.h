// The implant table of a sweep: one row per case and species, read from each
// case's summary.json, written as table.csv and table.json.
#pragma once

#include <string>
#include <vector>

#include "core/json_value.h"
#include "farm/sweep_cases.h"

namespace morvex {

// A finished case: where it is and what its run wrote.
struct CaseResult {
  const SweepCase* sweepCase;
  std::string folder;  // "cases/NNN_label", relative to the table
  std::string png;     // the case's picture beside the table, empty when none was drawn
  JsonValue summary;   // the case's summary.json
};

// Writes table.csv and table.json into `folder`, each whole (aside, then
// renamed). Throws SweepError when a file cannot be written.
void WriteSweepTables(const std::vector<CaseResult>& results, const std::string& folder);

}  // namespace morvex
