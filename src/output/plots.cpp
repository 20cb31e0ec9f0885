/*
 * Builds the gnuplot scripts of the run's plots and checks the data files they read. Each profile
 * file is checked whole by DataFileProblem and its first line parsed by ReadProfileHeader before a
 * plot names it. A failing file is refused by RefuseProfile, which does not return. Each Show
 * function sends its script through PlotWindow::Draw. The profile and split-depth plots then reset
 * gnuplot so their settings do not reach the next plot.
 */
#include "output/plots.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/check.h"
#include "output/varhst.h"

namespace morvex {

namespace {

std::string TwoDigits(int index) {
  char buffer[16];
  // Index 7 gives "07"; an index of 100 or more keeps all its digits.
  std::snprintf(buffer, sizeof(buffer), "%02d", index);
  return buffer;
}

// The numbers of a profile file's first line.
struct ProfileHeader {
  int trajectories = 0;
  double realIons = 0.0;
  double virtualIons = 0.0;
};

// Never returns, so ReadProfileHeader needs no result for a refused file.
[[noreturn]] void RefuseProfile(const std::string& path, const std::string& problem) {
  Fatal(kMissingPlotFileStatus, "# Error: ShowFinalState1D, File " + path + " " + problem +
                                    ": a plot of it would show a profile that is not the run's; run the simulation "
                                    "again to write it whole\n");
}

ProfileHeader ReadProfileHeader(const std::string& path) {
  // The whole file is checked first: four finite numbers on each data line and exactly
  // VarHst::kBins data lines.
  std::string problem = DataFileProblem(path, 4, VarHst::kBins);
  if (!problem.empty()) RefuseProfile(path, problem);
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) RefuseProfile(path, "not found");
  ProfileHeader h;
  char hash = 0;
  double outside = 0.0;
  // %c does not skip whitespace, so '#' must be the first byte of the file. The fifth number, the
  // ions outside, is read only to require that it is present.
  const int read = std::fscanf(f, "%c %d %lf %lf %lf", &hash, &h.trajectories, &h.realIons, &h.virtualIons, &outside);
  std::fclose(f);
  if (read != 5 || hash != '#') {
    RefuseProfile(path, "has no profile header (# trajectories, real ions, virtual ions, ions outside)");
  }
  return h;
}

}  // namespace

std::string DataFileProblem(const std::string& path, int columns, int rows) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? "not found" : std::string("cannot be read (") + std::strerror(errno) + ")";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string("cannot be read (") + std::strerror(errno) + ")";
  std::string line;
  int data = 0, number = 0;
  while (std::getline(in, line)) {
    ++number;
    // getline keeps NUL bytes, so a binary file is caught here instead of being read as broken
    // lines.
    if (line.find('\0') != std::string::npos) return "is not a text file (line " + std::to_string(number) + ")";
    // Empty lines and comment lines are neither checked nor counted.
    if (line.empty() || line[0] == '#') continue;
    const char* p = line.c_str();
    // strtod skips leading whitespace; anything after the required columns is ignored.
    for (int i = 0; i < columns; ++i) {
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      if (end == p || !std::isfinite(v)) {
        return "line " + std::to_string(number) + " does not begin with " + std::to_string(columns) +
               " finite numbers: it is not a file of this program";
      }
      p = end;
    }
    ++data;
  }
  if (data == 0) return "holds no data line";
  // With rows 100 and 99 data lines the result is "holds 99 lines of numbers instead of 100...".
  // Rows of 0 or less accept any count.
  if (rows > 0 && data != rows) {
    return "holds " + std::to_string(data) + " lines of numbers instead of " + std::to_string(rows) +
           ": it is cut short or not a file of this program";
  }
  return "";
}

void Plots::Open(const PlotEnvironment& environment, const std::string& folder, const PlotSwitches& switches,
                 const std::string& inputName) {
  // Only the windows that are switched on are started. The profile window sits at the top left;
  // the damage and splitting windows both start at x 400, the splitting window 100 pixels lower.
  if (switches.profiles) profiles.Open(environment, {"DOPING_HISTOGRAM:" + inputName, 400, 400, 0, 0}, folder);
  if (switches.splitDepths) {
    splitDepths.Open(environment, {"SPLITTING_DEPTHS:" + inputName, 350, 400, 400, 100}, folder);
  }
  if (switches.damage) damage.Open(environment, {"DAMAGE_HISTOGRAM:" + inputName, 400, 400, 400, 0}, folder);
}

WindowLook ReplotProfileLook(const std::string& name) { return {"HISTOGRAM: " + name, 550, 600, 0, 0}; }

WindowLook ReplotDamageLook() { return {"DAMAGE_HISTOGRAM", 550, 600, 550, 0}; }

void ShowFinalState1D(PlotWindow& window, const ProfilePlot& plot) {
  ProfileHeader header;
  std::string files;
  for (int s : plot.species) {
    const std::string path = window.Folder() + "/." + plot.name + "_" + TwoDigits(s);
    // Every species file is checked, but the title shows the header of the last one read.
    header = ReadProfileHeader(path);
    if (!files.empty()) files += ",";
    // gpPlot follows each quoted file name, so its options apply to every curve.
    files += GnuplotQuoted(path) + plot.gpPlot;
  }
  char title[200];
  std::snprintf(title, sizeof(title), "set title \"Trajectories = %d, Real ION = %g, Virtual ION = %g\"\n",
                header.trajectories, header.realIons, header.virtualIons);
  std::string script = "set style data lines; set log y\n";
  script += "set xlabel \"Depth (nm)\"\n";
  script += "set ylabel \"Conc. (at/cm^3)\"\n";
  script += title;
  script += plot.gpInit + "\n";
  script += "plot " + files + "\n";
  window.Draw(script, plot.name + ".png");
  if (plot.postscript) window.SavePostScript(plot.name, false);
  window.Send("reset\n");
}

void ShowAmorphization(PlotWindow& window, const std::string& gpInitDamage, const std::string& gpPlotDamage) {
  std::string script = "set style data lines; unset log; set grid\n";
  script += "set xlabel \"Depth (nm)\"\n";
  script += "set ylabel \"%Amorphization\"\n";
  script += "set title \"Percentage of Amorphization\"\n";
  script += gpInitDamage + "\n";
  // Column 3: the percentage of amorphization.
  script += "plot " + GnuplotQuoted(window.Folder() + "/Amorph1D.dat") + " u 1:3 " + gpPlotDamage + "\n";
  window.Draw(script, "Amorph1D.dat.png");
}

void ShowSplitDepths(PlotWindow& window, int index, int zones) {
  // Without zones the file holds no depth to draw.
  if (zones <= 0) return;
  const std::string name = "RE_Depths." + TwoDigits(index);
  const std::string file = GnuplotQuoted(window.Folder() + "/" + name);
  std::string script = "set title \"Split. zones = " + std::to_string(zones + 1) + "\"\n";
  script += "set xlabel \"Times\"\n";
  script += "set ylabel \"Depth (nm)\"\n";
  script += "unset log y\n";
  script += "set style data lines\n";
  script += "plot " + file + " notitle";
  // The first curve uses gnuplot's default columns 1:2. With 3 zones the curves are columns 2, 3
  // and 4, one per zone.
  for (int column = 3; column <= zones + 1; ++column) {
    script += "," + file + " u 1:" + std::to_string(column) + " notitle";
  }
  script += "\n";
  window.Draw(script, name + ".png");
  window.SavePostScript(name, true);
  // The copy's size and tick format must not reach the next plot.
  window.Send("reset\n");
}

}  // namespace morvex
