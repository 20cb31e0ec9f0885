#include "output/dual_pearson_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/simplex_minimizer.h"
#include "output/pearson_iv.h"

namespace morvex {

namespace {

constexpr double kAngstromPerCm = 1e8;
// The fit follows the profile to its deepest bin at 1e-4 of the peak; its
// quality is judged down to 1e-3 where the error is below 10 %.
constexpr double kFitFloor = 1e-4;
constexpr double kQualityFloor = 1e-3, kQualityError = 0.1;
// Nine numbers need more bins than that to be fixed by the profile.
constexpr int kLeastQualityBins = 12;
// |skewness| of a component stays below this: beyond about 5.66 no type IV exists.
constexpr double kLargestSkewness = 4.0;
// A component's kurtosis stays within this of the type-IV boundary: beyond,
// the profile no longer fixes it and the search would run off to infinity.
constexpr double kLargestExcessKurtosis = 40.0;

std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.3g", value);
  return buffer;
}

// The nine numbers as the search varies them: unbounded, each mapped into the
// region where the model exists (a positive straggle, a type-IV kurtosis, a
// fraction between 0 and 1). Lengths in units of the whole profile's straggle.
struct Coordinates {
  double scale = 1.0;

  static constexpr int kSize = 9;
  void ToMoments(const std::vector<double>& p, PearsonMoments& head, PearsonMoments& tail, double& fraction) const {
    const auto one = [&](int i) {
      PearsonMoments m;
      m.mean = p[i] * scale;
      m.straggle = std::exp(p[i + 1]) * scale;
      m.skewness = kLargestSkewness * std::tanh(p[i + 2]);
      m.kurtosis = TypeIVBoundaryKurtosis(m.skewness) + kLargestExcessKurtosis / (1.0 + std::exp(-p[i + 3]));
      return m;
    };
    head = one(0);
    tail = one(4);
    fraction = 1.0 / (1.0 + std::exp(-p[8]));
  }
  std::vector<double> FromMoments(const PearsonMoments& head, const PearsonMoments& tail, double fraction) const {
    std::vector<double> p;
    for (const PearsonMoments& m : {head, tail}) {
      const double skewness = std::clamp(m.skewness, -0.95 * kLargestSkewness, 0.95 * kLargestSkewness);
      p.push_back(m.mean / scale);
      p.push_back(std::log(m.straggle / scale));
      p.push_back(std::atanh(skewness / kLargestSkewness));
      const double excess =
          std::clamp(m.kurtosis - TypeIVBoundaryKurtosis(skewness), 0.01, 0.99 * kLargestExcessKurtosis);
      p.push_back(std::log(excess / (kLargestExcessKurtosis - excess)));
    }
    p.push_back(std::log(fraction / (1.0 - fraction)));
    return p;
  }
};

struct Bin {
  double low, high;  // angstrom, its edges
  double conc;       // atoms/cm^3
  // The concentration one record of the bin's typical weight makes: the
  // profile's bin holds conc / unit records, a Poisson count.
  double unit;
};

}  // namespace

DualPearsonFit FitDualPearson(const DualPearsonInput& in) {
  DualPearsonFit fit;
  const BinnedProfile& b = *in.profile;
  const int bins = std::min(in.binsInTarget, b.Bins());
  if (bins < 1 || !(in.whole.straggle > 0.0)) {
    fit.reason = "the profile has no spread (every ion in one bin, or none)";
    return fit;
  }
  int peak = 0;
  for (int k = 1; k < bins; ++k) {
    if (b.weight[k] > b.weight[peak]) peak = k;
  }
  const double peakConc = b.concentrationPerWeight * b.weight[peak];
  double dose = 0.0;  // atoms/cm^2 in the bins of the target
  double squares = 0.0, weights = 0.0;
  int deepest = peak;  // the deepest bin at 1e-4 of the peak or above: the fit's range
  for (int k = 0; k < bins; ++k) {
    const double c = b.concentrationPerWeight * b.weight[k];
    dose += c * b.widthAngstrom / kAngstromPerCm;
    squares += b.error[k] * b.error[k];
    weights += b.weight[k];
    if (c >= kFitFloor * peakConc) deepest = k;
  }
  // A bin's records weigh sum(w^2) / sum(w) on average; an empty bin takes the profile's.
  const double typical = weights > 0.0 ? squares / weights : 1.0;
  std::vector<Bin> fitBins, qualityBins;
  for (int k = 0; k < bins; ++k) {
    const double c = b.concentrationPerWeight * b.weight[k];
    const double recordWeight = b.weight[k] > 0.0 ? b.error[k] * b.error[k] / b.weight[k] : typical;
    const Bin bin{k * b.widthAngstrom, (k + 1) * b.widthAngstrom, c, b.concentrationPerWeight * recordWeight};
    // Every bin of the range, empty or poor ones too: choosing bins by their
    // own counts would favour those that came out high.
    if (k <= deepest) fitBins.push_back(bin);
    if (c > 0.0 && c >= kQualityFloor * peakConc && b.error[k] / b.weight[k] < kQualityError) {
      qualityBins.push_back(bin);
    }
  }
  fit.qualityBins = static_cast<int>(qualityBins.size());
  if (fit.qualityBins < kLeastQualityBins) {
    fit.reason = "only " + std::to_string(fit.qualityBins) +
                 " bins between the peak and 1e-3 of it have a statistical error below 10 % (the nine numbers need "
                 "at least " + std::to_string(kLeastQualityBins) +
                 "); simulate more ions, use RareEvent, or wider bins";
    return fit;
  }
  const double rangeEnd = bins * b.widthAngstrom;
  Coordinates coordinates;
  coordinates.scale = in.whole.straggle;
  // The Poisson deviance of the bins `at` (the fit's cost); with `rms`, also
  // the RMS of log10(fit / profile) over them.
  const auto model = [&](const std::vector<double>& p, const std::vector<Bin>& at, double* rms) {
    PearsonMoments head, tail;
    double fraction;
    coordinates.ToMoments(p, head, tail, fraction);
    const PearsonDensity f1(head, rangeEnd), f2(tail, rangeEnd);
    if (!f1.Valid() || !f2.Valid()) return HUGE_VAL;
    double deviance = 0.0, squares = 0.0;
    const auto density = [&](double x) { return (1.0 - fraction) * f1(x) + fraction * f2(x); };
    for (const Bin& bin : at) {
      // The bin's mean (Simpson), as the profile's bin holds: bins are not small against a narrow head.
      const double mean = (density(bin.low) + 4.0 * density(0.5 * (bin.low + bin.high)) + density(bin.high)) / 6.0;
      const double c = dose * kAngstromPerCm * mean;
      if (!(c > 0.0)) return HUGE_VAL;
      const double expected = c / bin.unit, counted = bin.conc / bin.unit;
      deviance += expected - counted + (counted > 0.0 ? counted * std::log(counted / expected) : 0.0);
      if (rms) {
        const double r = std::log10(c / bin.conc);
        squares += r * r;
      }
    }
    if (rms) *rms = std::sqrt(squares / at.size());
    return 2.0 * deviance;
  };
  const auto cost = [&](const std::vector<double>& p) { return model(p, fitBins, nullptr); };

  // Starts: a narrow head at the peak with a wide deeper tail, in three shares of the dose.
  const PearsonMoments& w = in.whole;
  const double peakDepth = (peak + 0.5) * b.widthAngstrom;
  const double wholeSkew = std::clamp(w.skewness, -2.0, 2.0);
  std::vector<std::vector<double>> starts;
  for (double fraction : {0.05, 0.2, 0.5}) {
    const PearsonMoments head{peakDepth, 0.6 * w.straggle, 0.0, TypeIVBoundaryKurtosis(0.0) + 0.3};
    const PearsonMoments tail{w.mean + 0.5 * w.straggle, 1.5 * w.straggle, wholeSkew,
                              TypeIVBoundaryKurtosis(wholeSkew) + 1.0};
    starts.push_back(coordinates.FromMoments(head, tail, fraction));
  }
  SimplexResult best;
  best.cost = HUGE_VAL;
  for (const std::vector<double>& start : starts) {
    const SimplexResult r = MinimizeSimplex(cost, {start, std::vector<double>(Coordinates::kSize, 0.3), 6000, 1e-12});
    if (r.cost < best.cost) best = r;
  }
  // The simplex can stall on a ridge: start it again where it stopped, until it gains nothing.
  for (int again = 0; again < 10 && std::isfinite(best.cost); ++again) {
    const SimplexResult r =
        MinimizeSimplex(cost, {best.best, std::vector<double>(Coordinates::kSize, 0.1), 20000, 1e-12});
    const bool gained = r.cost < best.cost * (1.0 - 1e-6);
    if (r.cost < best.cost) best = r;
    if (!gained) break;
  }
  if (!std::isfinite(best.cost)) {
    fit.reason = "no pair of Pearson IV distributions could be made to follow the profile";
    return fit;
  }
  coordinates.ToMoments(best.best, fit.head, fit.tail, fit.tailFraction);
  if (fit.tail.mean < fit.head.mean) {
    std::swap(fit.head, fit.tail);
    fit.tailFraction = 1.0 - fit.tailFraction;
  }
  model(best.best, qualityBins, &fit.rmsLog10);
  fit.fitted = true;
  if (!(fit.rmsLog10 <= kGoodFitLog10)) {
    fit.reason = "the fit stays " + Number(fit.rmsLog10) +
                 " decade from the profile (RMS of log10), more than 0.1: two Pearson IV do not describe this profile "
                 "(a third component, a layer edge or an amorphized region may shape it)";
  }
  // A component pressed against the limits of the search follows the
  // profile, but its numbers are a shape, not moments a table can trust.
  for (const auto& [name, m] : {std::pair<const char*, const PearsonMoments&>{"head", fit.head}, {"tail", fit.tail}}) {
    const bool skewed = std::fabs(m.skewness) >= 0.99 * kLargestSkewness;
    const bool peaked = m.kurtosis - TypeIVBoundaryKurtosis(m.skewness) >= 0.99 * kLargestExcessKurtosis;
    if (!skewed && !peaked) continue;
    fit.reason += std::string(fit.reason.empty() ? "" : "; ") + "the " + name + "'s " +
                  (skewed && peaked ? "skewness and kurtosis sit" : skewed ? "skewness sits" : "kurtosis sits") +
                  " at the limit of the search (|skewness| 4, kurtosis 40 above the type-IV boundary): the profile "
                  "has a component sharper than a Pearson IV of these moments, so the fit follows it but these "
                  "numbers are not its moments";
  }
  return fit;
}

}  // namespace morvex
