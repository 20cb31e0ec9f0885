// A 100-bin histogram of a density whose range widens to follow the data:
// bin k covers [k*mAncho, (k+1)*mAncho), angstrom. Merged bins take the
// average of the density over the new bin, so the integral is kept.
#pragma once

namespace morvex {

struct VarHst {
  static constexpr int kBins = 100;

  float data[kBins] = {};
  float mMin = 0.0f;
  float mMax = 10.0f;
  float mAncho = 0.1f;

  void SetRange(float min, float max);
  void Fill(float value);

  // Bin of depth x (angstrom), -1 for a negative or non-finite x. A depth
  // beyond the last bin widens the bins first, so that x falls one to two
  // bins before the end.
  int Locate(double x);

  // Widens the bins to newWidth (> mAncho) with the range end newMax,
  // averaging the old step function over each new bin (0 beyond the old end).
  void Rebin(float newMax, float newWidth);

  // Sum of value times width over the bins (density times length).
  double Integral() const;
};

// Brings two histograms to the wider of their two binnings.
void CommonBinning(VarHst& a, VarHst& b);

}  // namespace morvex
