// The plots of a run: the depth profiles, the splitting depths and the
// amorphization profile, each in its own gnuplot window (or its image files
// without a display), with the user's own gnuplot commands inserted.
#pragma once

#include <string>
#include <vector>

#include "core/exit_status.h"
#include "output/plot_window.h"

namespace morvex {

// Which windows a run shows: the switches ShowHisto1D, REShow and ShowDamage.
struct PlotSwitches {
  bool profiles = false;
  bool splitDepths = false;
  bool damage = false;
};

// What the profile plot shows.
struct ProfilePlot {
  std::string name;          // of the profile files: ".<name>_NN"; also of the PNG and PostScript copies
  std::string gpInit;        // the user's commands before the plot
  std::string gpPlot;        // the user's text after every file of the plot command
  std::vector<int> species;  // in the order of the projectile list
  bool postscript = false;   // also a PostScript copy "<name>.ps"
};

struct Plots {
  // What gnuplot offers here; also draws the picture at the end of every simulation.
  PlotEnvironment environment;
  PlotWindow profiles;
  PlotWindow splitDepths;
  PlotWindow damage;
  // The windows of the replots, kept open to the end of the process.
  std::vector<PlotWindow> replots;

  // Opens the windows of the switches that are on, titled with the input file name.
  void Open(const PlotEnvironment& environment, const std::string& folder, const PlotSwitches& switches,
            const std::string& inputName);
};

// Why a data file that a plot reads cannot be plotted ("not found", not a
// regular file, binary, no line of `columns` finite numbers, or, when `rows`
// is above 0, not exactly `rows` such lines: a file cut short), or empty when
// it can.
std::string DataFileProblem(const std::string& path, int columns, int rows = 0);

// Reads the header of every species' profile file and plots them together
// (log y), titled with the numbers of the last one. A file that is missing,
// is not a profile or is cut short (a header and 100 lines make a profile)
// ends the run with status 300, naming it.
void ShowFinalState1D(PlotWindow& window, const ProfilePlot& plot);

// The percentage of amorphization of "Amorph1D.dat" against depth.
void ShowAmorphization(PlotWindow& window, const std::string& gpInitDamage, const std::string& gpPlotDamage);

// Every splitting depth of "RE_Depths.NN" against the trajectories, with a
// PostScript copy.
void ShowSplitDepths(PlotWindow& window, int index, int zones);

// The replot windows of one simulation: the profiles, and the damage when asked.
WindowLook ReplotProfileLook(const std::string& name);
WindowLook ReplotDamageLook();

}  // namespace morvex
