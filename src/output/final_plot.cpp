#include "output/final_plot.h"

#include <cstdio>

#include "output/gnuplot_pipe.h"

namespace morvex {

namespace {

std::string Num(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%g", value);
  return buffer;
}

// Colours of the species, in the order of the projectile list.
const char* const kColours[] = {"#1f4e9c", "#c0392b", "#2e8b57", "#8e44ad", "#d35400", "#16a085", "#7f8c8d"};

}  // namespace

std::string TitleOf(const ImplantTitle& i) {
  return i.ion + " " + Num(i.energyKeV) + " keV, tilt " + Num(i.tiltDegree) + " deg, twist " + Num(i.twistDegree) +
         " deg, dose " + Num(i.dose) + " cm^-2";
}

std::string FinalPlotScript(const FinalPlot& plot, const std::string& terminal) {
  std::string s = "set term " + terminal + " size 900,600" + (terminal == "png" ? " truecolor" : "") + " enhanced\n";
  s += "set output " + GnuplotQuoted(plot.folder + "/" + plot.image) + "\n";
  // The y range: five decades below the highest concentration of any curve.
  s += "top = 0\n";
  for (const FinalPlot::Curve& c : plot.curves) {
    s += "stats " + GnuplotQuoted(plot.folder + "/" + c.file) + " using 2 nooutput\n";
    s += "top = STATS_max > top ? STATS_max : top\n";
  }
  s += "if (top <= 0) top = 1e20\n";
  s += "bottom = 10**floor(log10(top) - 5)\n";
  s += "set yrange [bottom:10**ceil(log10(top) + 0.2)]\n";
  s += "set title " + GnuplotQuoted(plot.title) + " noenhanced\n";
  s += "set xlabel 'Depth (nm)'\nset ylabel 'Concentration (cm^{-3})'\n";
  s += "set logscale y\nset format y '10^{%T}'\nset grid\nset key top right noenhanced\n";
  s += "set style fill transparent solid 0.25 noborder\n";
  for (double depth : plot.interfacesNm) {
    s += "set arrow from " + Num(depth) + ", graph 0 to " + Num(depth) +
         ", graph 1 nohead dashtype 2 linewidth 1.5 linecolor rgb 'gray40' front\n";
  }
  std::string items;
  for (size_t i = 0; i < plot.curves.size(); ++i) {
    const FinalPlot::Curve& c = plot.curves[i];
    const std::string file = GnuplotQuoted(plot.folder + "/" + c.file);
    const std::string colour = std::string("linecolor rgb '") + kColours[i % 7] + "'";
    if (!items.empty()) items += ", \\\n     ";
    if (c.band) {
      // The band's lower edge at the axis where it reaches 0; an empty bin has no band.
      items += file + " using 1:($2 > 0 ? ($3 > bottom ? $3 : bottom) : bottom):($2 > 0 ? $4 : bottom) "
               "with filledcurves " + colour + " notitle, \\\n     ";
    }
    // An empty bin drops to the axis: a gap would hide that no ion stopped there.
    items += file + " using 1:($2 > bottom ? $2 : bottom) with lines linewidth 2 " + colour + " title " +
             GnuplotQuoted(c.label);
  }
  if (!plot.interfacesNm.empty()) {
    // A curve without points gives the interfaces their entry in the legend.
    items += ", \\\n     NaN with lines dashtype 2 linewidth 1.5 linecolor rgb 'gray40' title 'layer interface'";
  }
  s += "plot " + items + "\n";
  s += "set output\n";
  return s;
}

bool DrawFinalPlot(const PlotEnvironment& environment, const FinalPlot& plot, std::string* why) {
  if (!environment.available || environment.imageTerminal.empty()) {
    *why = "gnuplot with a PNG terminal is not available";
    return false;
  }
  GnuplotPipe gnuplot;
  if (!gnuplot.Open({environment.program, environment.outputFile, environment.errorFile}, why)) return false;
  if (!gnuplot.Write(FinalPlotScript(plot, environment.imageTerminal))) {
    *why = "gnuplot stopped reading its commands";
    gnuplot.Close();
    return false;
  }
  if (!gnuplot.Close()) {
    *why = "gnuplot ended with an error (its message is above)";
    return false;
  }
  return true;
}

}  // namespace morvex
