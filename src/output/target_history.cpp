/*
 * Turns a TargetHistory into the words the report and summary use. TargetHistoryText builds a
 * phrase from the start kind, the prior dose and the simulation range, and TargetStartWord gives
 * the single word written to summary.json.
 */
#include "output/target_history.h"

#include <cstdio>

namespace morvex {

std::string TargetHistoryText(const TargetHistory& h) {
  char buffer[160];
  switch (h.start) {
    case TargetHistory::Start::UNDAMAGED:
      return "undamaged";
    case TargetHistory::Start::DAMAGE_FILE:
      return "the damage read from " + h.damageFile + " (PreviousDamageFile)";
    case TargetHistory::Start::DAMAGED:
      break;
  }
  // Equal ends name one simulation ("simulation 3"); first 1 and last 2 give "simulations 1 to 2".
  if (h.firstSimulation == h.lastSimulation) {
    std::snprintf(buffer, sizeof(buffer), "damaged by %g cm^-2 of simulation %d", h.priorDose, h.firstSimulation);
  } else {
    std::snprintf(buffer, sizeof(buffer), "damaged by %g cm^-2 of simulations %d to %d", h.priorDose,
                  h.firstSimulation, h.lastSimulation);
  }
  return buffer;
}

const char* TargetStartWord(TargetHistory::Start start) {
  switch (start) {
    case TargetHistory::Start::DAMAGED:
      return "damaged";
    case TargetHistory::Start::DAMAGE_FILE:
      return "damage_file";
    case TargetHistory::Start::UNDAMAGED:
      break;
  }
  return "undamaged";
}

}  // namespace morvex
