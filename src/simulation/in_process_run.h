// Whole ions in one process, which plays worker and master at once: the
// worker's start-up and batch loop, and the master's merge of every batch.
// For the benchmarks, the tests and tools that need ions without a farm.
#pragma once

#include <functional>

#include "simulation/simulation.h"

namespace morvex {

// Reads the input file, sets the process up as a worker (tables built) and
// begins the simulation of the given 0-based index with the given seeds.
void StartInProcess(Simulation& sim, const char* inputFile, int simulationIndex, int seed1, int seed2);

// Begins another simulation of the same input in the same process, and runs
// the pilot that learns its split depths when it has one.
void BeginInProcess(Simulation& sim, int simulationIndex);

// Simulates `ions` ions; each batch is shown to `inspect` (when given)
// before it is merged.
void RunIonsInProcess(Simulation& sim, unsigned int ions,
                      const std::function<void(const List<Atom>&)>& inspect = nullptr);

}  // namespace morvex
