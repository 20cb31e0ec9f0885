// Whether a skewness and kurtosis admit a Pearson IV distribution, and when
// they do not, the reason in words: a user who sees no Pearson IV learns
// which boundary the moments are on the wrong side of.
#pragma once

#include <string>

namespace morvex {

struct ShapeMoments {
  double straggle = 0.0;  // any length unit; only whether it is 0 matters
  double skewness = 0.0;
  double kurtosis = 0.0;
};

struct PearsonIVCheck {
  bool admitted = false;
  // The kurtosis above which this skewness admits a type IV; NaN when none does.
  double boundaryKurtosis = 0.0;
  // Empty when admitted.
  std::string reason;
};

// Type IV needs a kurtosis above (39 g + 48 + 6 (g + 4)^1.5) / (32 - g), g the
// squared skewness: there the Pearson quadratic has no real root. At the
// boundary itself (the Gaussian, for a skewness of 0) it is a type V or a
// normal distribution, not a type IV.
PearsonIVCheck CheckPearsonIV(const ShapeMoments& moments);

// The kurtosis on the type-IV boundary at this skewness (NaN where the
// squared skewness reaches 32 and no type IV exists).
double TypeIVBoundaryKurtosis(double skewness);

}  // namespace morvex
