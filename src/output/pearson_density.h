// The Pearson IV density of four moments (mean, straggle, skewness,
// kurtosis), normalised on a depth range: the shape a process simulator's
// implant table gives a profile, here evaluated at any depth.
#pragma once

namespace morvex {

struct PearsonMoments {
  double mean = 0.0;      // angstrom
  double straggle = 0.0;  // angstrom
  double skewness = 0.0;
  double kurtosis = 0.0;
};

class PearsonDensity {
 public:
  // Moments that admit a type IV (CheckPearsonIV); the density is normalised
  // to 1 over [0, rangeEnd] angstrom. Valid() is false for others.
  PearsonDensity(const PearsonMoments& moments, double rangeEnd);
  bool Valid() const { return valid_; }
  // Per angstrom, at a depth in angstrom; 0 outside [0, rangeEnd].
  double operator()(double depth) const;

 private:
  double Unnormalised(double depth) const;
  PearsonMoments m_;
  double b0_ = 0, b1_ = 0, b2_ = 0, q_ = 0, nu_ = 0;
  double logPeak_ = 0.0;  // keeps exp() in range: the log of the unnormalised density at the mean
  double norm_ = 0.0;
  double rangeEnd_ = 0.0;
  bool valid_ = false;
};

}  // namespace morvex
