// Plot-only mode: the plots of an earlier run's files, simulation by
// simulation, without any ion.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "output/plots.h"
#include "run/simulation.h"

namespace morvex {

void Simulation::PlotOnly() {
  outputFolder = OutputFolder(outputDirectory);
  const PlotEnvironment environment = DetectPlotEnvironment();
  // Only a user at a terminal is waited for: in a script the replot goes on
  // at once.
  const bool waitForUser = isatty(STDIN_FILENO) == 1;
  int n = 1;
  for (const ImplantRecord& entry : simulations) {
    LoadImplant(entry);
    char name[300];
    std::snprintf(name, sizeof(name), "%s%02d", params().HSTFile, n);
    PlotWindow& profiles = plots.replots.emplace_back();
    profiles.Open(environment, ReplotProfileLook(name), outputFolder.Path());
    ShowProfiles(profiles, name, true);
    if (params().ShowDamage) {
      PlotWindow& damage = plots.replots.emplace_back();
      damage.Open(environment, ReplotDamageLook(), outputFolder.Path());
      ShowAmorphization(damage, params().GPInitDamage, params().GPPlotDamage);
      damage.SavePostScript("Amorph1D.dat", true);
    }
    std::cout << "Implant " << n << ". Press enter\n" << std::flush;
    if (waitForUser) std::cin.get();
    ++n;
  }
}

}  // namespace morvex
