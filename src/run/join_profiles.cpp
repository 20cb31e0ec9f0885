// The join of the profiles of split doses, fed from the simulation list.
#include "output/join_splitting.h"
#include "run/simulation.h"

namespace morvex {

bool Simulation::JoinSplitting(int simulated, std::time_t runStart) {
  SplitDoseProfiles run;
  run.folder = outputDirectory;
  run.name = params().HSTFile;
  run.runStart = runStart;
  int k = 0;
  for (const ImplantRecord& entry : simulations) {
    JoinedSimulation sim;
    sim.simulated = k++ < simulated;
    sim.implants = static_cast<unsigned int>(entry.NumberOfImplants);
    for (int s : entry.projectiles) {
      if (s == 0) break;
      sim.species.push_back(s);
    }
    // As in the simulation itself: no projectile list means the implanted atom.
    if (sim.species.empty()) sim.species.push_back(entry.implantedAtom);
    sim.moreParts = entry.DoseSplitting != 0;
    run.simulations.push_back(sim);
  }
  return morvex::JoinSplitting(run);
}

}  // namespace morvex
