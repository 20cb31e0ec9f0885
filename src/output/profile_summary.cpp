#include "output/profile_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace morvex {

namespace {

constexpr double kNmPerAngstrom = 0.1;
constexpr double kAngstromPerCm = 1e8;

// Concentration (atoms/cm^3) per unit of weight in one bin of the final profile.
double BinFactor(const Hist& h) {
  const double denominator = h.realIons * h.maxDepth;
  return denominator != 0.0 ? kHistBins * kAngstromPerCm * h.dose / denominator : 0.0;
}

double BinCentreNm(const Hist& h, int k) { return (k + 0.5) * h.maxDepth / kHistBins * kNmPerAngstrom; }

// Where the profile, beyond its peak, falls below `level` for good:
// interpolated in log between the centres of the last bin at or above it and
// the next; an empty next bin (or none) puts it at the far edge of the last one.
std::optional<double> DepthBelow(const Hist& h, double factor, int peak, int bins, double level) {
  if (factor * h.depthHist[peak] < level) return std::nullopt;
  int last = peak;
  for (int k = bins - 1; k > peak; --k) {
    if (factor * h.depthHist[k] >= level) {
      last = k;
      break;
    }
  }
  const double width = h.maxDepth / kHistBins * kNmPerAngstrom;
  const double above = factor * h.depthHist[last];
  const double below = last + 1 < bins ? factor * h.depthHist[last + 1] : 0.0;
  if (below <= 0.0) return (last + 1) * width;
  const double t = std::log(above / level) / std::log(above / below);
  return BinCentreNm(h, last) + t * width;
}

}  // namespace

ProfileSummary SummarizeProfile(const Hist& h, const SummaryTarget& target) {
  ProfileSummary s;
  s.realIons = h.realIons;
  s.virtualIons = h.VirtualIons();
  double inside = 0.0, transmitted = 0.0, sum = 0.0;
  h.records.ForEach(0, [&](const IonRecord& r) {
    if (r.depth < 0.0) return;
    if (r.depth > target.backSurface) {
      transmitted += r.weight;
      return;
    }
    inside += r.weight;
    sum += r.weight * r.depth;
  });
  const double mean = inside > 0.0 ? sum / inside : 0.0;
  double mu2 = 0.0, mu3 = 0.0, mu4 = 0.0;
  h.records.ForEach(0, [&](const IonRecord& r) {
    if (r.depth < 0.0 || r.depth > target.backSurface) return;
    const double d = r.depth - mean;
    mu2 += r.weight * d * d;
    mu3 += r.weight * d * d * d;
    mu4 += r.weight * d * d * d * d;
  });
  if (inside > 0.0) {
    mu2 /= inside;
    mu3 /= inside;
    mu4 /= inside;
  }
  const double sigma = std::sqrt(mu2);
  s.rpNm = mean * kNmPerAngstrom;
  s.drpNm = sigma * kNmPerAngstrom;
  s.skewness = sigma > 0.0 ? mu3 / (sigma * sigma * sigma) : 0.0;
  s.kurtosis = sigma > 0.0 ? mu4 / (mu2 * mu2) : 0.0;
  s.pearson = CheckPearsonIV({sigma, s.skewness, s.kurtosis});

  if (h.realIons > 0.0) {
    s.backScatteredFraction = h.outside / h.realIons;
    s.transmittedFraction = transmitted / h.realIons;
    s.retainedDose = h.dose * inside / h.realIons;
  }
  const double factor = BinFactor(h);
  // Ions that left through the back lie in the profile's last bins, outside
  // the target: the peak and the depths are those of the bins in the target.
  int bins = 1;
  while (bins < kHistBins && bins * h.maxDepth / kHistBins < target.backSurface) ++bins;
  int peak = 0;
  for (int k = 1; k < bins; ++k) {
    if (h.depthHist[k] > h.depthHist[peak]) peak = k;
  }
  s.peakConcentration = factor * h.depthHist[peak];
  s.peakDepthNm = BinCentreNm(h, peak);
  for (int i = 0; i < 2; ++i) {
    if (s.peakConcentration > 0.0) s.depthBelowNm[i] = DepthBelow(h, factor, peak, bins, kJunctionLevels[i]);
  }
  return s;
}

std::string ProfileCsv(const Hist& h) {
  const double factor = BinFactor(h);
  std::string out = "depth_nm,concentration_cm3,lower,upper\n";
  char line[128];
  for (int k = 0; k < kHistBins; ++k) {
    const double c = factor * h.depthHist[k];
    // An empty bin's error is a "no record" marker, not a band.
    const double e = h.depthHist[k] != 0.0 ? factor * h.errorHist[k] : 0.0;
    std::snprintf(line, sizeof(line), "%.6g,%.6g,%.6g,%.6g\n", BinCentreNm(h, k), c, std::max(0.0, c - e), c + e);
    out += line;
  }
  return out;
}

}  // namespace morvex
