// One entry of the simulation list: what the input gives per simulation.
#pragma once

#include <iosfwd>

#include "core/atom.h"
#include "core/list.h"
#include "core/vector.h"
#include "output/target_history.h"

namespace morvex {

struct ImplantRecord {
  int implantedAtom = 1;     // always the first species of the run
  int projectiles[10] = {};  // species indices, 0 ends the list
  int Miller = 0;
  int RareEvent = 0;
  double energy = 200.0;      // eV
  double Tha = 0.0;           // degree
  double Phi = 0.0;           // degree
  double Divergence = 0.0;    // degree
  double dose = 1e13;         // ions per square centimetre
  double temperature = 300.0; // K
  double RS0[kMaxLayers] = {1.85, 1.85, 1.85, 1.85, 1.85};
  Vector direction{1.0, 0.0, 0.0};
  int NumberOfImplants = 10;
  double doseDistribution[10] = {};
  int DoseSplitting = 0;
  // On: the simulation starts on an undamaged target; Off: on the damage the
  // earlier simulations of the run left.
  int FreshTarget = 0;
  // First part of the names of this simulation's histogram files; the
  // reader's closing blank stays until ReadInput has checked and reported it.
  char HSTFile[256] = "Histo1D. ";
  // What the target holds when the simulation begins (ReadInput).
  TargetHistory history;
};

// The implant form of the parameter report: implanted atom or projectiles,
// energy, direction, implants and dose, dose splitting, temperature, RS0, and
// the target it starts on, the histogram name, and an empty line, each value
// at the stream's settings.
std::ostream& operator<<(std::ostream& os, const ImplantRecord& r);

}  // namespace morvex
