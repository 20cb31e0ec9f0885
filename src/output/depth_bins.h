// The final depth profile of a species binned for its summary, CSV and fits,
// at the bin width or count the input asks for (100 bins up to the deepest
// ion unless it says otherwise): per bin the weight, its standard error and
// its heaviest record, and the concentration one unit of weight makes.
#pragma once

#include <vector>

#include "output/hist.h"

namespace morvex {

// Bins of the summary's profile: a width (angstrom) when above 0, else a count
// up to the deepest ion. A width that would need more than kMaxDepthBins
// bins to reach the deepest ion widens until that many do.
struct DepthBinning {
  int count = kHistBins;
  double widthAngstrom = 0.0;
};

// The most bins a width may ask for: a profile of a millimetre in 0.1 nm bins.
constexpr int kMaxDepthBins = 100000;

struct BinnedProfile {
  double widthAngstrom = 0.0;
  // Per bin from the surface: the sum of the weights, the square root of the
  // sum of their squares (one standard error), the heaviest record.
  std::vector<double> weight, error, heaviest;
  double concentrationPerWeight = 0.0;  // atoms/cm^3 per unit of weight in a bin

  int Bins() const { return static_cast<int>(weight.size()); }
  double CentreNm(int k) const { return (k + 0.5) * widthAngstrom * 0.1; }
};

// Bins the records at rest at or below the surface; the deepest record closes
// the last bin. With the default binning the bins are those of the histogram's files.
BinnedProfile BinProfile(const Hist& hist, const DepthBinning& binning);

}  // namespace morvex
