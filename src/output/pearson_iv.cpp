/*
 * Decides whether straggle, skewness and kurtosis admit a Pearson IV distribution. The tests run
 * in turn: finite moments, a nonzero straggle, a squared skewness below 32, then a kurtosis above
 * the boundary. The first test that fails gives the reason, and the boundary is filled in every
 * case.
 */
#include "output/pearson_iv.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace morvex {

namespace {

// Past this squared skewness the type IV region is empty.
constexpr double kLargestSquaredSkewness = 32.0;

std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.4g", value);
  return buffer;
}

}  // namespace

double TypeIVBoundaryKurtosis(double skewness) {
  const double g = skewness * skewness;
  // For example, a skewness of 0 gives (0 + 48 + 6 * 8) / 32 = 3, the Gaussian kurtosis; where g
  // reaches 32 the denominator would be 0 or negative, so NaN is returned instead.
  return g < kLargestSquaredSkewness ? (39.0 * g + 48.0 + 6.0 * std::pow(g + 4.0, 1.5)) / (kLargestSquaredSkewness - g)
                                     : std::numeric_limits<double>::quiet_NaN();
}

PearsonIVCheck CheckPearsonIV(const ShapeMoments& m) {
  PearsonIVCheck check;
  check.boundaryKurtosis = TypeIVBoundaryKurtosis(m.skewness);
  // Finiteness is tested first, so a NaN skewness, which also makes the boundary NaN, is reported
  // as not finite rather than as beyond sqrt 32.
  if (!std::isfinite(m.skewness) || !std::isfinite(m.kurtosis) || !std::isfinite(m.straggle)) {
    check.reason = "the moments are not finite numbers (too few ions in the profile)";
  } else if (m.straggle == 0.0) {
    check.reason = "every ion lies in one depth bin (straggle 0), a spike no distribution of four moments describes";
  } else if (std::isnan(check.boundaryKurtosis)) {
    check.reason = "the skewness " + Number(m.skewness) +
                   " is beyond +-5.657 (sqrt 32), where no type IV exists whatever the kurtosis";
  } else if (!(m.kurtosis > check.boundaryKurtosis)) {
    check.reason = "the kurtosis " + Number(m.kurtosis) + " lies " +
                   (m.kurtosis == check.boundaryKurtosis ? "on" : "below") + " the type-IV boundary " +
                   Number(check.boundaryKurtosis) + " for the skewness " + Number(m.skewness) +
                   " (type IV needs a kurtosis above it)";
  } else {
    check.admitted = true;
  }
  return check;
}

}  // namespace morvex
