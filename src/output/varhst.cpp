/*
 * Keeps a fixed 100-bin density histogram whose bin width grows when a depth lands past its end.
 * Locate finds the bin and first calls Rebin when the depth is too deep. Rebin averages the old
 * bins over each wider one. CommonBinning rebins the narrower of two histograms onto the other's
 * width so that their bins line up.
 */
#include "output/varhst.h"

#include <algorithm>
#include <cmath>

#include "core/check.h"

namespace morvex {

void VarHst::SetRange(float min, float max) {
  mMin = min;
  mMax = max;
  // A range of 0 to 10 gives a width of 0.1, a hundredth of the span; an empty or reversed range
  // stops at the check.
  mAncho = (max - min) * 0.01f;
  MORVEX_CHECK_NAMED(mAncho > 0, "mAncho>0", "varhst.cpp");
}

void VarHst::Fill(float value) {
  for (float& d : data) d = value;
}

int VarHst::Locate(double x) {
  if (!(x >= 0.0) || !std::isfinite(x)) return -1;
  double bin = std::trunc(x / mAncho);
  // Rounding of the float width can leave the point just past the end after
  // one widening; widen again until it is covered.
  while (bin > kBins - 1) {
    // With mMin 0, width 0.1 and x = 12.34, bin 123 gives newMax 0.1 × 125 = 12.5 and width 0.125,
    // putting x in bin 98.
    const float newMax = static_cast<float>(mAncho * (bin + 2.0));
    const float newWidth = (newMax - mMin) * 0.01f;
    MORVEX_CHECK_NAMED(newWidth > 0, "nAncho>0", "varhst.cpp");
    if (newWidth > mAncho) {
      Rebin(newMax, newWidth);
    } else {
      // Float rounding gave no wider bin: take the next representable width.
      Rebin(newMax, std::nextafter(mAncho, 2.0f * mAncho));
    }
    bin = std::trunc(x / mAncho);
  }
  return static_cast<int>(bin);
}

void VarHst::Rebin(float newMax, float newWidth) {
  if (!(newWidth > mAncho)) {
    mMax = std::max(mMax, newMax);
    return;
  }
  const double w = mAncho;
  const double nw = newWidth;
  float merged[kBins];
  for (int j = 0; j < kBins; ++j) {
    const double lo = j * nw;
    const double hi = lo + nw;
    double sum = 0.0;
    // Starting one old bin early keeps rounding in lo / w from skipping the first overlapping bin.
    const int kFirst = std::max(0, static_cast<int>(lo / w) - 1);
    for (int k = kFirst; k < kBins; ++k) {
      const double klo = k * w;
      if (klo >= hi) break;
      const double overlap = std::min(hi, klo + w) - std::max(lo, klo);
      if (overlap > 0.0) sum += overlap * data[k];
    }
    merged[j] = static_cast<float>(sum / nw);
  }
  std::copy(merged, merged + kBins, data);
  mMax = newMax;
  mAncho = newWidth;
}

double VarHst::Integral() const {
  double sum = 0.0;
  for (float d : data) sum += d;
  return sum * mAncho;
}

void CommonBinning(VarHst& a, VarHst& b) {
  if (a.mAncho < b.mAncho) a.Rebin(b.mMax, b.mAncho);
  else if (b.mAncho < a.mAncho) b.Rebin(a.mMax, a.mAncho);
}

}  // namespace morvex
