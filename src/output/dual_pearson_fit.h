// The dual-Pearson fit of a final depth profile: a head Pearson IV and a
// channeling-tail Pearson IV with the tail's fraction of the dose, the nine
// numbers of a process simulator's implant table, and how far the fit stays
// from the profile where the profile is known well.
#pragma once

#include <string>

#include "output/depth_bins.h"
#include "output/pearson_density.h"

namespace morvex {

struct DualPearsonFit {
  bool fitted = false;
  PearsonMoments head, tail;  // angstrom; the head is the shallower
  double tailFraction = 0.0;  // of the dose in the profile
  // RMS of log10(fit / profile) over the bins from the peak down to 1e-3 of
  // it whose statistical error is below 10 %, and how many there are.
  double rmsLog10 = 0.0;
  int qualityBins = 0;
  // Empty for a fit within 0.1 decade whose components lie inside the
  // search's limits; otherwise why there is no fit, or what to doubt in the one given.
  std::string reason;
};

// What the fit needs: the binned profile, the bins that lie in the target,
// and the moments of the whole profile (angstrom), where the search starts.
struct DualPearsonInput {
  const BinnedProfile* profile = nullptr;
  int binsInTarget = 0;
  PearsonMoments whole;
};

// The quality bound of a table's fit: 0.1 decade.
constexpr double kGoodFitLog10 = 0.1;

DualPearsonFit FitDualPearson(const DualPearsonInput& input);

}  // namespace morvex
