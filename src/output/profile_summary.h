// The numbers a process engineer reads off a final depth profile: range
// moments, peak, retained dose, the ions that left the target, the depths
// where the profile falls below the usual background levels, and whether a
// Pearson IV describes it; and the profile itself as CSV rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "output/depth_bins.h"
#include "output/dual_pearson_fit.h"
#include "output/hist.h"
#include "output/histo3d.h"
#include "output/pearson_iv.h"

namespace morvex {

// Background levels (atoms/cm^3) whose depths every summary.json gives
// under fixed keys, whatever levels the input asks for.
constexpr double kJunctionLevels[] = {1e16, 1e17};

// How well the bins' statistics fix a depth where the profile falls below a
// level: the same depth for the lower and the upper edge of the
// one-standard-error band of every bin, and whether it hangs on one record.
struct DepthUncertainty {
  // nm; none for the lower edge when it is below the level already at the peak.
  std::optional<double> shallowNm;
  std::optional<double> deepNm;
  // The deepest bin at or above the level would fall below it without its
  // heaviest record: one ion (or one branch of one) sets the depth.
  bool setByOneRecord = false;
};

// Where the profile falls below one level the input asks for.
struct JunctionDepth {
  double level = 0.0;       // atoms/cm^3
  bool background = false;  // the level is the background doping: the depth is the junction's
  std::optional<double> depthNm;  // none when the peak is below the level
  DepthUncertainty uncertainty;   // beside a depth that exists
};

struct ProfileSummary {
  double realIons = 0.0;
  int virtualIons = 0;
  // Moments of the ions at rest in the target, weighted, from their exact depths.
  double rpNm = 0.0;
  double drpNm = 0.0;
  double skewness = 0.0;
  double kurtosis = 0.0;
  PearsonIVCheck pearson;
  DualPearsonFit dualPearson;
  double peakConcentration = 0.0;  // atoms/cm^3, the fullest bin
  double peakDepthNm = 0.0;        // that bin's centre
  double retainedDose = 0.0;       // atoms/cm^2
  double backScatteredFraction = 0.0;
  double transmittedFraction = 0.0;
  // Per entry of kJunctionLevels: the deepest depth (nm) where the profile
  // falls below the level; none when its peak is below it.
  std::optional<double> depthBelowNm[2];
  // Per entry of kJunctionLevels, beside a depth that exists.
  DepthUncertainty depthBelowUncertainty[2];
  // At the levels the input asks for, in its order, the background doping last.
  std::vector<JunctionDepth> junctions;
  double binWidthNm = 0.0;  // of the profile these come from
  // From the final positions (the species' map), set beside the depth moments.
  LateralMoments lateral;
};

// What the summary needs beyond the histogram.
struct SummaryTarget {
  // Depth of the back surface, angstrom: ions deeper left through the back.
  double backSurface = 1e30;
  DepthBinning binning{};
  // Levels (atoms/cm^3) whose depths the summary gives, and the background
  // doping (0: none) whose depth is the junction's.
  std::vector<double> levels = {1e17, 1e16};
  double background = 0.0;
  // The dual-Pearson fit takes a second or so per profile.
  bool fitDualPearson = true;
};

// The weighted moments (angstrom) of the ions at rest in the target, from
// their own depths: the summary's, and those of "PearsonIV_NN.dat".
PearsonMoments RestMoments(const Hist& hist, double backSurface);

// Summary of a histogram that has been built (Hist::Build) with the final records.
ProfileSummary SummarizeProfile(const Hist& hist, const SummaryTarget& target);

// The final profile as CSV: the header "depth_nm,concentration_cm3,lower,upper",
// then one row per bin: its centre (nm), the concentration and the
// one-standard-error band (atoms/cm^3), the band clipped at 0, an empty bin 0,0,0.
std::string ProfileCsv(const Hist& hist, const DepthBinning& binning = {});

}  // namespace morvex
