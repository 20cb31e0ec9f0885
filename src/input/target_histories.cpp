/*
 * Gives each simulation, in run order, the damage history it starts on, and builds the history the
 * next one inherits: dose and simulation numbers add up, except for histories read from a damage
 * file.
 */
#include "input/target_histories.h"

namespace morvex {

void TraceTargetHistories(List<ImplantRecord>& simulations, const std::string& previousDamageFile) {
  TargetHistory carried;  // what the next simulation inherits
  int number = 0;
  bool continuesSplit = false;  // the entry is a later part of a split dose
  for (ImplantRecord& entry : simulations) {
    ++number;
    if (!previousDamageFile.empty()) {
      entry.history = TargetHistory{};
      entry.history.start = TargetHistory::Start::DAMAGE_FILE;
      entry.history.damageFile = previousDamageFile;
    } else if (entry.FreshTarget != 0 && !continuesSplit) {
      entry.history = TargetHistory{};
    } else {
      entry.history = carried;
    }
    carried = entry.history;
    if (carried.start != TargetHistory::Start::DAMAGE_FILE) {
      // An undamaged start hands on a new damaged history that begins here: after an undamaged
      // entry 2 of dose 1e14, the next entry starts with firstSimulation 2 and priorDose gains
      // 1e14.
      if (carried.start == TargetHistory::Start::UNDAMAGED) {
        carried = TargetHistory{};
        carried.start = TargetHistory::Start::DAMAGED;
        carried.firstSimulation = number;
      }
      carried.priorDose += entry.dose;
      carried.lastSimulation = number;
    }
    continuesSplit = entry.DoseSplitting != 0;
  }
}

}  // namespace morvex
