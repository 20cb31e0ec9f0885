#include "output/profile_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace morvex {

namespace {

constexpr double kNmPerAngstrom = 0.1;

// The concentrations (atoms/cm^3) of the bins in the target, and the lower
// and upper edges of their one-standard-error bands (an empty bin has none).
struct BinConcentrations {
  std::vector<double> value, lower, upper;
};

BinConcentrations ConcentrationsOf(const BinnedProfile& b, int bins) {
  BinConcentrations c;
  const double factor = b.concentrationPerWeight;
  for (int k = 0; k < bins; ++k) {
    const double v = factor * b.weight[k];
    const double e = factor * b.error[k];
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
std::optional<double> DepthBelow(const BinnedProfile& b, const std::vector<double>& conc, int peak, double level) {
  if (conc[peak] < level) return std::nullopt;
  const int last = LastBinAtOrAbove(conc, peak, level);
  const int bins = static_cast<int>(conc.size());
  const double width = b.widthAngstrom * kNmPerAngstrom;
  const double above = conc[last];
  const double below = last + 1 < bins ? conc[last + 1] : 0.0;
  if (below <= 0.0) return (last + 1) * width;
  const double t = std::log(above / level) / std::log(above / below);
  return b.CentreNm(last) + t * width;
}

DepthUncertainty UncertaintyOf(const BinnedProfile& b, const BinConcentrations& c, int peak, double level) {
  DepthUncertainty u;
  u.shallowNm = DepthBelow(b, c.lower, peak, level);
  u.deepNm = DepthBelow(b, c.upper, peak, level);
  const int last = LastBinAtOrAbove(c.value, peak, level);
  u.setByOneRecord = b.concentrationPerWeight * (b.weight[last] - b.heaviest[last]) < level;
  return u;
}

JunctionDepth JunctionAt(const BinnedProfile& b, const BinConcentrations& c, int peak, double level) {
  JunctionDepth j;
  j.level = level;
  if (c.value[peak] <= 0.0) return j;
  j.depthNm = DepthBelow(b, c.value, peak, level);
  if (j.depthNm) j.uncertainty = UncertaintyOf(b, c, peak, level);
  return j;
}

}  // namespace

PearsonMoments RestMoments(const Hist& h, double backSurface) {
  double inside = 0.0, sum = 0.0;
  h.records.ForEach(0, [&](const IonRecord& r) {
    if (r.depth < 0.0 || r.depth > backSurface) return;
    inside += r.weight;
    sum += r.weight * r.depth;
  });
  const double mean = inside > 0.0 ? sum / inside : 0.0;
  double mu2 = 0.0, mu3 = 0.0, mu4 = 0.0;
  h.records.ForEach(0, [&](const IonRecord& r) {
    if (r.depth < 0.0 || r.depth > backSurface) return;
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
  return {mean, sigma, sigma > 0.0 ? mu3 / (sigma * sigma * sigma) : 0.0, sigma > 0.0 ? mu4 / (mu2 * mu2) : 0.0};
}

ProfileSummary SummarizeProfile(const Hist& h, const SummaryTarget& target) {
  ProfileSummary s;
  s.realIons = h.realIons;
  s.virtualIons = h.VirtualIons();
  double inside = 0.0, transmitted = 0.0;
  h.records.ForEach(0, [&](const IonRecord& r) {
    if (r.depth < 0.0) return;
    if (r.depth > target.backSurface) {
      transmitted += r.weight;
      return;
    }
    inside += r.weight;
  });
  const PearsonMoments moments = RestMoments(h, target.backSurface);
  s.rpNm = moments.mean * kNmPerAngstrom;
  s.drpNm = moments.straggle * kNmPerAngstrom;
  s.skewness = moments.skewness;
  s.kurtosis = moments.kurtosis;
  s.pearson = CheckPearsonIV({moments.straggle, s.skewness, s.kurtosis});

  if (h.realIons > 0.0) {
    s.backScatteredFraction = h.outside / h.realIons;
    s.transmittedFraction = transmitted / h.realIons;
    s.retainedDose = h.dose * inside / h.realIons;
  }
  const BinnedProfile b = BinProfile(h, target.binning);
  s.binWidthNm = b.widthAngstrom * kNmPerAngstrom;
  // Ions that left through the back lie in the profile's last bins, outside
  // the target: the peak and the depths are those of the bins in the target.
  int bins = 1;
  while (bins < b.Bins() && bins * b.widthAngstrom < target.backSurface) ++bins;
  int peak = 0;
  for (int k = 1; k < bins; ++k) {
    if (b.weight[k] > b.weight[peak]) peak = k;
  }
  s.peakConcentration = b.concentrationPerWeight * b.weight[peak];
  s.peakDepthNm = b.CentreNm(peak);
  const BinConcentrations c = ConcentrationsOf(b, bins);
  for (int i = 0; i < 2; ++i) {
    const JunctionDepth j = JunctionAt(b, c, peak, kJunctionLevels[i]);
    s.depthBelowNm[i] = j.depthNm;
    s.depthBelowUncertainty[i] = j.uncertainty;
  }
  for (double level : target.levels) {
    if (level > 0.0) s.junctions.push_back(JunctionAt(b, c, peak, level));
  }
  if (target.background > 0.0) {
    s.junctions.push_back(JunctionAt(b, c, peak, target.background));
    s.junctions.back().background = true;
  }
  if (target.fitDualPearson) s.dualPearson = FitDualPearson({&b, bins, moments});
  return s;
}

std::string ProfileCsv(const Hist& h, const DepthBinning& binning) {
  const BinnedProfile b = BinProfile(h, binning);
  std::string out = "depth_nm,concentration_cm3,lower,upper\n";
  char line[128];
  for (int k = 0; k < b.Bins(); ++k) {
    const double c = b.concentrationPerWeight * b.weight[k];
    const double e = b.concentrationPerWeight * b.error[k];
    std::snprintf(line, sizeof(line), "%.6g,%.6g,%.6g,%.6g\n", b.CentreNm(k), c, std::max(0.0, c - e), c + e);
    out += line;
  }
  return out;
}

}  // namespace morvex
