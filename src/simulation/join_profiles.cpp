// The join of the profiles of split doses, fed from the simulation list.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "output/join_splitting.h"
#include "simulation/simulation.h"

namespace morvex {

bool Simulation::JoinSplitting(int simulated, std::time_t runStart) {
  SplitDoseProfiles run;
  run.folder = outputDirectory;
  run.runStart = runStart;
  int k = 0;
  for (const ImplantRecord& entry : simulations) {
    JoinedSimulation sim;
    sim.simulated = k++ < simulated;
    sim.implants = static_cast<unsigned int>(entry.NumberOfImplants);
    for (int s : entry.projectiles) {
      if (s == 0) break;
      // Each species once: the two F of BF2 share one profile.
      if (std::find(sim.species.begin(), sim.species.end(), s) == sim.species.end()) sim.species.push_back(s);
    }
    // As in the simulation itself: no projectile list means the implanted atom.
    if (sim.species.empty()) sim.species.push_back(entry.implantedAtom);
    sim.moreParts = entry.DoseSplitting != 0;
    sim.name = entry.HSTFile;
    run.simulations.push_back(sim);
  }
  const bool joined = morvex::JoinSplitting(run);
  if (plots.environment.available) DrawJoinedPictures(runStart);
  return joined;
}

void Simulation::DrawJoinedPictures(std::time_t runStart) {
  // One picture per implant split into parts, "<name>GG_joined.png": an
  // implant of one part is pictured already by its simulation.
  std::vector<const ImplantRecord*> parts;
  int implant = 0;
  for (const ImplantRecord& entry : simulations) {
    parts.push_back(&entry);
    if (entry.DoseSplitting != 0) continue;
    ++implant;
    const bool split = parts.size() > 1;
    double totalDose = 0.0;
    for (const ImplantRecord* part : parts) totalDose += part->dose;
    parts.clear();
    if (!split) continue;
    LoadImplant(entry);
    launch_.dose = totalDose;
    char name[300];
    std::snprintf(name, sizeof(name), "%s%02d", launch_.histogramName.c_str(), implant);
    std::vector<FinalPlot::Curve> curves;
    for (int k = 0; k < launch_.speciesCount; ++k) {
      char file[340];
      std::snprintf(file, sizeof(file), "%s_%02d", name, launch_.species[k]);
      // Only a profile this run joined: an implant it could not join has none.
      struct stat st {};
      if (stat(outputFolder_.FilePath(file).c_str(), &st) != 0 || st.st_mtime < runStart) continue;
      const std::string symbol = model.species.Goto(launch_.species[k]).SymbolText();
      curves.push_back({file, symbol + " (joined)", false});
    }
    if (!curves.empty()) DrawProfilesPicture(std::string(name) + "_joined.png", curves);
  }
}

}  // namespace morvex
