#include "run/simulation.h"

namespace morvex {

// Until the collision engine lands a batch is the launched ion recorded at
// its entry point, so that every batch carries one record.
void Simulation::RunBatch() {
  results.Clear();
  Atom ion;
  ion.Element = static_cast<uint8_t>(currentSpecies);
  ion.Element1 = ion.Element;
  ion.Abs = POS;
  ion.Org = POS;
  ion.Dir = beamDirection.Normalized();
  ion.Energy = energy;
  ion.State = IMPLANTED_ION;
  ion.Weight = effectiveWeight;
  results.Add(ion);
}

}  // namespace morvex
