#include "output/pearson_density.h"

#include <cmath>

#include "output/pearson_iv.h"

namespace morvex {

namespace {
// Points of the normalising integral; the density is smooth on the scale of
// its straggle, and the range rarely spans more than a few hundred of them.
constexpr int kNormPoints = 800;
}  // namespace

PearsonDensity::PearsonDensity(const PearsonMoments& m, double rangeEnd) : m_(m), rangeEnd_(rangeEnd) {
  if (!(rangeEnd > 0.0) || !CheckPearsonIV({m.straggle, m.skewness, m.kurtosis}).admitted) return;
  const double s = m.straggle, g = m.skewness, b = m.kurtosis;
  const double A = 10.0 * b - 12.0 * g * g - 18.0;
  b0_ = -s * s * (4.0 * b - 3.0 * g * g) / A;
  b1_ = -g * s * (b + 3.0) / A;
  b2_ = -(2.0 * b - 3.0 * g * g - 6.0) / A;
  const double disc = 4.0 * b0_ * b2_ - b1_ * b1_;
  if (!(disc > 0.0) || b2_ == 0.0) return;
  q_ = std::sqrt(disc);
  nu_ = b1_ / b2_ + 2.0 * b1_;
  logPeak_ = 0.0;
  logPeak_ = std::log(Unnormalised(m.mean));
  // Simpson's rule over the range, on a grid no coarser than a tenth of the straggle.
  int n = kNormPoints;
  while (rangeEnd / n > 0.1 * s && n < 64 * kNormPoints) n *= 2;
  const double h = rangeEnd / n;
  double sum = Unnormalised(0.0) + Unnormalised(rangeEnd);
  for (int i = 1; i < n; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * Unnormalised(i * h);
  norm_ = sum * h / 3.0;
  valid_ = std::isfinite(norm_) && norm_ > 0.0;
}

double PearsonDensity::Unnormalised(double x) const {
  // d ln p / dx = (d - b1) / (b0 + b1 d + b2 d^2), d from the mean.
  const double d = x - m_.mean;
  return std::exp(std::log(std::fabs(b0_ + b1_ * d + b2_ * d * d)) / (2.0 * b2_) -
                  (nu_ / q_) * std::atan2(2.0 * b2_ * d + b1_, q_) - logPeak_);
}

double PearsonDensity::operator()(double depth) const {
  if (!valid_ || depth < 0.0 || depth > rangeEnd_) return 0.0;
  return Unnormalised(depth) / norm_;
}

}  // namespace morvex
