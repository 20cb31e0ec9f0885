// Plot-only mode: the plots of an earlier run's files, simulation by
// simulation, without any ion. Plotting is all it does, so a plot that cannot
// be drawn ends it with a status that says so.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "core/check.h"
#include "output/plots.h"
#include "output/varhst.h"
#include "simulation/simulation.h"

namespace morvex {

int Simulation::PlotOnly() {
  outputFolder_ = OutputFolder(outputDirectory);
  const PlotEnvironment environment = DetectPlotEnvironment();
  if (!environment.available) {
    std::fprintf(stderr,
                 "# Error: PlotOnly, gnuplot cannot be started and this mode only plots: install gnuplot "
                 "(gnuplot-nox where there is no display) and run it again\n");
    return kCannotWriteStatus;
  }
  // Only a user at a terminal is waited for: in a script the replot goes on
  // at once.
  const bool waitForUser = isatty(STDIN_FILENO) == 1;
  int n = 1;
  for (const ImplantRecord& entry : simulations) {
    LoadImplant(entry);
    char name[300];
    std::snprintf(name, sizeof(name), "%s%02d", launch_.histogramName.c_str(), n);
    PlotWindow& profiles = plots.replots.emplace_back();
    profiles.Open(environment, ReplotProfileLook(name), outputFolder_.Path());
    ShowProfiles(profiles, name, true);
    if (params().ShowDamage) {
      const std::string damageFile = outputFolder_.FilePath("Amorph1D.dat");
      const std::string problem = DataFileProblem(damageFile, 3, VarHst::kBins);
      if (!problem.empty()) {
        Fatal(kMissingPlotFileStatus, "# Error: PlotOnly, File " + damageFile + " " + problem +
                                          ": ShowDamage On plots the damage profile of the run; run the simulation "
                                          "again to write it whole, or set ShowDamage Off\n");
      }
      PlotWindow& damage = plots.replots.emplace_back();
      damage.Open(environment, ReplotDamageLook(), outputFolder_.Path());
      ShowAmorphization(damage, params().GPInitDamage, params().GPPlotDamage);
      damage.SavePostScript("Amorph1D.dat", true);
    }
    std::cout << "Implant " << n << ". Press enter\n" << std::flush;
    if (waitForUser) std::cin.get();
    ++n;
  }
  // Each gnuplot has drawn everything once it has ended; one that ended with
  // an error left its plot undrawn.
  int status = 0;
  for (PlotWindow& window : plots.replots) {
    if (!window.Close()) {
      std::fprintf(stderr,
                   "# Error: PlotOnly, a plot of %s was not drawn: gnuplot ended with an error (its message is "
                   "above); check the files it names\n",
                   outputFolder_.Path().c_str());
      status = kCannotWriteStatus;
    }
  }
  // Then the picture a run draws at the end of each simulation, in place of
  // the window's copy: the same picture whether the run or this mode drew it.
  plots.environment = environment;
  n = 1;
  for (const ImplantRecord& entry : simulations) {
    LoadImplant(entry);
    char name[300];
    std::snprintf(name, sizeof(name), "%s%02d", launch_.histogramName.c_str(), n++);
    std::vector<FinalPlot::Curve> curves;
    for (int k = 0; k < launch_.speciesCount; ++k) {
      char file[340];
      std::snprintf(file, sizeof(file), ".%s_%02d", name, launch_.species[k]);
      curves.push_back({file, model.species.Goto(launch_.species[k]).SymbolText(), true});
    }
    if (!DrawProfilesPicture(std::string(name) + ".png", curves)) status = kCannotWriteStatus;
  }
  return status;
}

}  // namespace morvex
