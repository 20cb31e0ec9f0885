// Plot-only mode: the plots of an earlier run's files, simulation by
// simulation, without any ion.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "output/plots.h"
#include "run/simulation.h"

namespace morvex {

void Simulation::LoadForReplot(const ImplantRecord& entry) {
  for (int i = 0; i < 10; ++i) gProjectiles[i] = entry.projectiles[i];
  if (gProjectiles[0] == 0) gProjectiles[0] = entry.implantedAtom;
  projectileCount = 0;
  while (projectileCount < 10 && gProjectiles[projectileCount] != 0) ++projectileCount;
  currentSpecies = entry.implantedAtom;
  energy = entry.energy;
  Miller = entry.Miller;
  beamDirection = entry.direction;
  Tha = entry.Tha;
  Phi = entry.Phi;
  Divergence = entry.Divergence;
  NumberOfImplants = static_cast<unsigned int>(entry.NumberOfImplants);
  dose = entry.dose;
  temperature = entry.temperature;
  RareEvent = entry.RareEvent;
  gCurrentRS0 = entry.RS0[0];
}

void Simulation::PlotOnly() {
  outputFolder = OutputFolder(gOutputDirectory);
  const PlotEnvironment environment = DetectPlotEnvironment();
  // Only a user at a terminal is waited for: in a script the replot goes on
  // at once.
  const bool waitForUser = isatty(STDIN_FILENO) == 1;
  int n = 1;
  for (const ImplantRecord& entry : gSimulationList) {
    LoadForReplot(entry);
    char name[300];
    std::snprintf(name, sizeof(name), "%s%02d", HSTFile, n);
    PlotWindow& profiles = plots.replots.emplace_back();
    profiles.Open(environment, ReplotProfileLook(name), outputFolder.Path());
    ShowProfiles(profiles, name, true);
    if (ShowDamage) {
      PlotWindow& damage = plots.replots.emplace_back();
      damage.Open(environment, ReplotDamageLook(), outputFolder.Path());
      ShowAmorphization(damage, GPInitDamage, GPPlotDamage);
      damage.SavePostScript("Amorph1D.dat", true);
    }
    std::cout << "Implant " << n << ". Press enter\n" << std::flush;
    if (waitForUser) std::cin.get();
    ++n;
  }
}

}  // namespace morvex
