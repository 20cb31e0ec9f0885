#include "run/simulation.h"

namespace morvex {

unsigned int Simulation::MergeBatch() {
  totalRecords += results.NumberOfElements();
  return ++batchNumber;
}

void Simulation::EndSimulation(int /*n*/) {}

}  // namespace morvex
