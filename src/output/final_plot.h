// The picture of a simulation's final profiles: log concentration against
// depth (nm) with the statistical band, the layer interfaces, a title naming
// the implant and a legend naming the species, drawn into a PNG by a gnuplot
// of its own whether or not plot windows are open.
#pragma once

#include <string>
#include <vector>

#include "output/plot_window.h"

namespace morvex {

struct FinalPlot {
  std::string folder;  // the profiles are read from and the PNG written into it
  std::string image;   // PNG file name
  std::string title;
  struct Curve {
    std::string file;   // in the folder: depth (nm) and concentration, then lower and upper bound when `band`
    std::string label;  // of the legend
    bool band = true;
  };
  std::vector<Curve> curves;
  std::vector<double> interfacesNm;  // depths of the layer interfaces
};

// The title of an implant: "B 15 keV, tilt 7 deg, twist 22 deg, dose 1e+14 cm^-2".
struct ImplantTitle {
  std::string ion;
  double energyKeV = 0.0;
  double tiltDegree = 0.0;
  double twistDegree = 0.0;
  double dose = 0.0;  // ions/cm^2
};
std::string TitleOf(const ImplantTitle& implant);

// The gnuplot commands that draw `plot` on the PNG terminal `terminal`.
std::string FinalPlotScript(const FinalPlot& plot, const std::string& terminal);

// Draws `plot` and waits for it; false, with the reason in `why`, when there
// is no gnuplot with a PNG terminal or gnuplot ended with an error.
bool DrawFinalPlot(const PlotEnvironment& environment, const FinalPlot& plot, std::string* why);

}  // namespace morvex
