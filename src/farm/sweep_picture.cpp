/*
 * Draws one case's picture from its summary.json, using only the last simulation. For each species
 * it reads the profile CSV, writes it again with spaces as a ".band" file, and evaluates the
 * dual-Pearson fit at the same bin centres into a ".dual" file. Both files then go to
 * DrawFinalPlot as curves. DualPearsonCurve works with depths in Å and turns concentration times
 * bin width into a dose in cm^-2 before mixing the two components.
 */
#include "farm/sweep_picture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "output/final_plot.h"
#include "output/output_folder.h"
#include "output/pearson_density.h"
#include "output/plot_window.h"

namespace morvex {

namespace {

// Profile depths are in nm, while the Pearson moments and evaluation points are in Å. kCmPerNm
// turns a bin width into cm for the dose integral, and kAngstromPerCm turns a per-Å density into
// per cm, so the result is in cm^-3.
constexpr double kAngstromPerNm = 10.0;
constexpr double kCmPerNm = 1e-7;
constexpr double kAngstromPerCm = 1e8;

// Only rp and drp carry a unit and are scaled from nm to Å; skewness and kurtosis pass through
// unchanged.
PearsonMoments MomentsOf(const JsonValue& component) {
  return {.mean = component["rp_nm"].Number() * kAngstromPerNm,
          .straggle = component["drp_nm"].Number() * kAngstromPerNm,
          .skewness = component["skewness"].Number(),
          .kurtosis = component["kurtosis"].Number()};
}

// The profile CSV of summary.json: a header, then depth,concentration,lower,upper.
bool ReadProfileCsv(const std::string& path, BinnedCurve& curve) {
  std::ifstream in(path);
  std::string line;
  // The header line is skipped, and a file without one fails. Only the first two columns are read.
  // Any later row that does not start with two comma-separated numbers fails the whole read, and a
  // header with no rows gives false.
  if (!std::getline(in, line)) return false;
  while (std::getline(in, line)) {
    double depth = 0, c = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf", &depth, &c) != 2) return false;
    curve.depthNm.push_back(depth);
    curve.concentration.push_back(c);
  }
  return !curve.depthNm.empty();
}

}  // namespace

BinnedCurve DualPearsonCurve(const DualCurveRequest& r) {
  BinnedCurve curve;
  // Writing the test as !(w > 0.0) also rejects a NaN bin width; each early return gives an empty
  // curve, which the caller plots without a fit.
  if (!r.dualPearson["fitted"].Bool() || r.profile.depthNm.empty() || !(r.binWidthNm > 0.0)) return curve;
  double dose = 0.0;  // cm^-2
  // The dose is the profile's integral. For example, 10 bins of 1e18 cm^-3 with width 2 nm give 10
  // × 1e18 × 2e-7 = 2e12 cm^-2.
  for (double c : r.profile.concentration) dose += c * r.binWidthNm * kCmPerNm;
  // The range ends at the outer edge of the last bin, half a width past its centre. A last centre
  // of 99 nm with width 2 nm gives 100 nm, which is 1000 Å.
  const double rangeEnd = (r.profile.depthNm.back() + 0.5 * r.binWidthNm) * kAngstromPerNm;
  const PearsonDensity head(MomentsOf(r.dualPearson["head"]), rangeEnd);
  const PearsonDensity tail(MomentsOf(r.dualPearson["tail"]), rangeEnd);
  const double f = r.dualPearson["tail_dose_fraction"].Number();
  // A fraction outside [0, 1], or a NaN, fails the same way as a component that is not valid.
  if (!head.Valid() || !tail.Valid() || !(f >= 0.0 && f <= 1.0)) return curve;
  for (double depth : r.profile.depthNm) {
    const double x = depth * kAngstromPerNm;
    curve.depthNm.push_back(depth);
    // For example, with f = 0.2 the head density carries 80% of the dose and the tail 20%.
    curve.concentration.push_back(dose * ((1.0 - f) * head(x) + f * tail(x)) * kAngstromPerCm);
  }
  return curve;
}

bool DrawCasePicture(const CasePictureRequest& r, const JsonValue& summary, std::string* why) {
  // The environment is detected once per process and reused for every case of a sweep.
  static const PlotEnvironment environment = DetectPlotEnvironment();
  if (!environment.available || environment.imageTerminal.empty()) {
    *why = "no gnuplot with a PNG terminal";
    return false;
  }
  const std::vector<JsonValue>& sims = summary["simulations"].Items();
  if (sims.empty()) {
    *why = "the summary holds no simulation";
    return false;
  }
  // This is the same last simulation the table reads its row from.
  const JsonValue& sim = sims.back();
  FinalPlot plot;
  plot.folder = r.outputFolder;
  plot.image = r.image;
  plot.title = r.title;
  plot.interfacesNm = r.interfacesNm;
  const OutputFolder folder(r.outputFolder);
  for (const JsonValue& sp : sim["species"].Items()) {
    const std::string symbol = sp["symbol"].Text();
    const std::string csv = sp["profile_csv"].Text();
    BinnedCurve profile;
    if (csv.empty() || !ReadProfileCsv(folder.FilePath(csv), profile)) {
      *why = "the profile " + folder.FilePath(csv) + " cannot be read";
      return false;
    }
    // The profile with its band, as gnuplot reads it: columns separated by spaces.
    std::string text, bandFile = csv.substr(0, csv.rfind('.')) + ".band";
    {
      // The CSV is read a second time so that every column, including the band, reaches gnuplot.
      // For example, "p.csv" becomes "p.band", with the header dropped and commas turned into
      // spaces.
      std::ifstream in(folder.FilePath(csv));
      std::string line;
      std::getline(in, line);
      while (std::getline(in, line)) {
        for (char& c : line)
          if (c == ',') c = ' ';
        text += line + "\n";
      }
    }
    if (!folder.Rewrite(bandFile, text)) {
      *why = "cannot write " + folder.FilePath(bandFile);
      return false;
    }
    plot.curves.push_back({bandFile, symbol, true});
    const BinnedCurve fit = DualPearsonCurve({.dualPearson = sp["dual_pearson"], .profile = profile,
                                              .binWidthNm = sp["bin_width_nm"].Number()});
    // A species without a usable fit is drawn with its band only.
    if (fit.depthNm.empty()) continue;
    std::string fitText;
    for (size_t i = 0; i < fit.depthNm.size(); ++i) {
      char row[64];
      std::snprintf(row, sizeof(row), "%.6g %.6g\n", fit.depthNm[i], fit.concentration[i]);
      fitText += row;
    }
    const std::string fitFile = csv.substr(0, csv.rfind('.')) + ".dual";
    if (!folder.Rewrite(fitFile, fitText)) {
      *why = "cannot write " + folder.FilePath(fitFile);
      return false;
    }
    plot.curves.push_back({fitFile, symbol + " dual Pearson", false});
  }
  return DrawFinalPlot(environment, plot, why);
}

}  // namespace morvex
