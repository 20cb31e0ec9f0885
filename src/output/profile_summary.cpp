#include "output/profile_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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

// The concentrations (atoms/cm^3) of the bins in the target, and the lower
// and upper edges of their one-standard-error bands (an empty bin has none).
struct BinConcentrations {
  std::vector<double> value, lower, upper;
};

BinConcentrations ConcentrationsOf(const Hist& h, double factor, int bins) {
  BinConcentrations c;
  for (int k = 0; k < bins; ++k) {
    const double v = factor * h.depthHist[k];
    const double e = h.depthHist[k] != 0.0 ? factor * h.errorHist[k] : 0.0;
    c.value.push_back(v);
    c.lower.push_back(std::max(0.0, v - e));
    c.upper.push_back(v + e);
  }
  return c;
}

// The deepest bin beyond the peak at or above `level` (the peak itself when none is).
int LastBinAtOrAbove(const std::vector<double>& conc, int peak, double level) {
  for (int k = static_cast<int>(conc.size()) - 1; k > peak; --k) {
    if (conc[k] >= level) return k;
  }
  return peak;
}

// Where a profile, beyond its peak, falls below `level` for good:
// interpolated in log between the centres of the last bin at or above it and
// the next; an empty next bin (or none) puts it at the far edge of the last one.
std::optional<double> DepthBelow(const Hist& h, const std::vector<double>& conc, int peak, double level) {
  if (conc[peak] < level) return std::nullopt;
  const int last = LastBinAtOrAbove(conc, peak, level);
  const int bins = static_cast<int>(conc.size());
  const double width = h.maxDepth / kHistBins * kNmPerAngstrom;
  const double above = conc[last];
  const double below = last + 1 < bins ? conc[last + 1] : 0.0;
  if (below <= 0.0) return (last + 1) * width;
  const double t = std::log(above / level) / std::log(above / below);
  return BinCentreNm(h, last) + t * width;
}

DepthUncertainty UncertaintyOf(const Hist& h, const BinConcentrations& c, double factor, int peak, double level) {
  DepthUncertainty u;
  u.shallowNm = DepthBelow(h, c.lower, peak, level);
  u.deepNm = DepthBelow(h, c.upper, peak, level);
  const int last = LastBinAtOrAbove(c.value, peak, level);
  u.setByOneRecord = factor * (h.depthHist[last] - h.heaviestRecord[last]) < level;
  return u;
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
  const BinConcentrations c = ConcentrationsOf(h, factor, bins);
  for (int i = 0; i < 2; ++i) {
    if (s.peakConcentration <= 0.0) continue;
    s.depthBelowNm[i] = DepthBelow(h, c.value, peak, kJunctionLevels[i]);
    if (s.depthBelowNm[i]) s.depthBelowUncertainty[i] = UncertaintyOf(h, c, factor, peak, kJunctionLevels[i]);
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
