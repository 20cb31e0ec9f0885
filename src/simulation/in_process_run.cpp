#include "simulation/in_process_run.h"

namespace morvex {

void StartInProcess(Simulation& sim, const char* inputFile, int simulationIndex, int seed1, int seed2) {
  char program[] = "morvex";
  char* argv[] = {program, const_cast<char*>(inputFile), nullptr};
  sim.SetDefaults();
  sim.ReadInput(2, argv);
  sim.Setup({.buildTables = true});
  Seed(sim.random, seed1, seed2);
  BeginInProcess(sim, simulationIndex);
}

void BeginInProcess(Simulation& sim, int simulationIndex) {
  sim.BeginSimulation(sim.simulations.Goto(simulationIndex + 1), simulationIndex);
  // The pilot's ions are dropped: their damage and partner counts too.
  if (!sim.splitPilot().Running()) return;
  const DamageProfile damage = sim.tallies.damage;
  const auto partners = sim.engine.PartnerTotal;
  const auto repeated = sim.engine.RepeatedPartners;
  while (sim.splitPilot().Running()) {
    sim.RunBatch();
    sim.MergePilotBatch(&sim.results, 1);
  }
  sim.tallies.damage = damage;
  sim.engine.PartnerTotal = partners;
  sim.engine.RepeatedPartners = repeated;
}

void RunIonsInProcess(Simulation& sim, unsigned int ions, const std::function<void(const List<Atom>&)>& inspect) {
  // The damage a batch adds is already in this process's profile, and the
  // thresholds the merge computes are already where the next ion reads them.
  for (unsigned int i = 0; i < ions; ++i) {
    sim.RunBatch();
    if (inspect) inspect(sim.results);
    sim.MergeBatch();
  }
}

}  // namespace morvex
