/*
 * Builds normal, gamma and non-negative draws from the uniform generator, each rejecting
 * candidates until one falls in its accepted region.
 */
#include "core/random_variates.h"

#include <cmath>

namespace morvex {

double FineUniform(RanmarState& s) {
  const double high = UniformInt(s), low = UniformInt(s);
  // The low draw, offset by half a step, refines the high one, so the result never equals 0.
  return (high + (low + 0.5) * kRanmarToReal) * kRanmarToReal;
}

double NormalVariate(RanmarState& s) {
  for (;;) {
    const double x = 2.0 * FineUniform(s) - 1.0, y = 2.0 * FineUniform(s) - 1.0;
    const double r2 = x * x + y * y;
    // Rejecting r2 of 0 keeps the logarithm finite.
    if (r2 < 1.0 && r2 > 0.0) return x * std::sqrt(-2.0 * std::log(r2) / r2);
  }
}

double GammaVariate(RanmarState& s, double shape) {
  if (shape < 1.0) {
    // Gamma(k) = Gamma(k + 1) U^(1/k): the squeeze needs k >= 1.
    return GammaVariate(s, shape + 1.0) * std::pow(FineUniform(s), 1.0 / shape);
  }
  const double d = shape - 1.0 / 3.0, c = 1.0 / std::sqrt(9.0 * d);
  for (;;) {
    const double x = NormalVariate(s);
    double v = 1.0 + c * x;
    if (v <= 0.0) continue;
    v = v * v * v;
    const double u = FineUniform(s), x2 = x * x;
    if (u < 1.0 - 0.0331 * x2 * x2) return d * v;
    if (std::log(u) < 0.5 * x2 + d * (1.0 - v + std::log(v))) return d * v;
  }
}

double PositiveVariate(RanmarState& s, double mean, double variance) {
  if (!(mean > 0.0) || !(variance > 0.0)) return mean;
  // Mean 10 and variance 20 give scale 2 and shape 5, so the draw has mean 5·2 = 10 and variance
  // 5·4 = 20.
  const double scale = variance / mean;
  return GammaVariate(s, mean / scale) * scale;
}

}  // namespace morvex
