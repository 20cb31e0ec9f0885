// What the target holds when a simulation begins: an undamaged crystal, the
// damage the earlier simulations of the run left (and their dose), or the
// damage read from a file of an earlier run. The report, the summary and
// summary.json say it in the same words.
#pragma once

#include <string>

namespace morvex {

struct TargetHistory {
  enum class Start { UNDAMAGED, DAMAGED, DAMAGE_FILE };
  Start start = Start::UNDAMAGED;
  // Ions/cm^2 implanted by the earlier simulations whose damage the target keeps.
  double priorDose = 0.0;
  // Those simulations, from 1; 0 when none.
  int firstSimulation = 0;
  int lastSimulation = 0;
  std::string damageFile;  // DAMAGE_FILE: the file read
};

// "undamaged", "damaged by 1e+15 cm^-2 of simulations 1 to 2", "the damage read from F".
std::string TargetHistoryText(const TargetHistory& history);

// "undamaged", "damaged" or "damage_file", as summary.json writes it.
const char* TargetStartWord(TargetHistory::Start start);

}  // namespace morvex
