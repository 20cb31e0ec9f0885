// The cases of an implant table: every combination of the GRID's axis values,
// each with its folder name and the input that runs it alone on a fresh target.
#pragma once

#include <string>
#include <vector>

#include "farm/sweep_grid.h"

namespace morvex {

struct CaseSetting {
  Axis axis;
  std::string value;  // as written in the GRID
};

struct SweepCase {
  int number = 0;                     // from 1, the first axis varying slowest
  std::vector<CaseSetting> settings;  // one per axis of the GRID
  // "NNN_label": the number and the values, only letters, digits, '.', '-' and '_'.
  std::string Folder() const;
  // The value of `axis`, empty when the GRID leaves it to the base.
  std::string Value(Axis axis) const;
};

std::vector<SweepCase> ExpandCases(const SweepGrid& grid);

struct CaseInputRequest {
  const std::string& baseText;  // the base input
  const std::string& baseName;  // its name, for the messages
  const SweepCase& sweepCase;
  long ions = 0;  // NumberOfImplants; 0 keeps the base's
};

// The base input with the case's values in place of the base's: the lines of
// the keywords set are dropped and the values appended, the oxide thickness
// moves the end of layer 1 and the start of layer 2. Throws SweepError when
// the base cannot take the case (a species not in its Atom lines, no second
// layer for an oxide, several simulations).
std::string CaseInput(const CaseInputRequest& request);

// The name a case's output gets (HSTFile[), so its picture is this name + "01.png".
inline constexpr const char* kCaseOutputName = "case";

}  // namespace morvex
