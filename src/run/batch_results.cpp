#include "run/simulation.h"

#include "physics/stopping.h"

namespace morvex {

unsigned int Simulation::MergeBatch() {
  totalRecords += results.NumberOfElements();
  return ++batchNumber;
}

void Simulation::EndSimulation(int /*n*/) {
  // The next simulation reads or makes its own stopping tables.
  gSTP.FreeTables();
}

}  // namespace morvex
