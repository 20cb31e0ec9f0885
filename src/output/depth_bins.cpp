#include "output/depth_bins.h"

#include <algorithm>
#include <cmath>

namespace morvex {

namespace {
constexpr double kAngstromPerCm = 1e8;
}  // namespace

BinnedProfile BinProfile(const Hist& h, const DepthBinning& binning) {
  BinnedProfile p;
  const double range = h.maxDepth > 0.0 ? h.maxDepth : 1.0;
  int bins;
  double perBin;  // bins per angstrom
  const bool givenWidth = binning.widthAngstrom > 0.0 && std::ceil(range / binning.widthAngstrom) <= kMaxDepthBins;
  if (givenWidth) {
    bins = std::max(static_cast<int>(std::ceil(range / binning.widthAngstrom)), 1);
    p.widthAngstrom = binning.widthAngstrom;
    perBin = 1.0 / binning.widthAngstrom;
  } else {
    // A width so fine that the deepest ion would need more bins widens to fit them all.
    bins = binning.widthAngstrom > 0.0 ? kMaxDepthBins : std::clamp(binning.count, 1, kMaxDepthBins);
    p.widthAngstrom = range / bins;
    perBin = bins / range;
  }
  p.weight.assign(bins, 0.0);
  p.error.assign(bins, 0.0);
  p.heaviest.assign(bins, 0.0);
  std::vector<double> squares(bins, 0.0);
  h.records.ForEach(0, [&](const IonRecord& r) {
    if (r.depth < 0.0) return;
    const int k = std::min(static_cast<int>(std::floor(perBin * r.depth)), bins - 1);
    p.weight[k] += r.weight;
    squares[k] += r.weight * r.weight;
    p.heaviest[k] = std::max(p.heaviest[k], r.weight);
  });
  for (int k = 0; k < bins; ++k) p.error[k] = std::sqrt(squares[k]);
  // Bins over the range: the factor of the histogram's files to the last digit.
  if (h.realIons != 0.0) {
    p.concentrationPerWeight = givenWidth ? kAngstromPerCm * h.dose / (h.realIons * p.widthAngstrom)
                                   : bins * kAngstromPerCm * h.dose / (h.realIons * range);
  }
  return p;
}

}  // namespace morvex
