/*
 * Checks VarHst, a histogram of 100 bins over [0, mMax): Locate returns -1 for a negative, NaN or
 * infinite value, and a value past the range widens the bins until it fits. Widening averages the
 * old bins into the new ones and keeps the integral. SampledAverage gives an independent reference
 * for that, and CommonBinning must bring two histograms to the same width.
 */
#include "output/varhst.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace morvex {
namespace {

// Average of the old step function over [lo, hi), by fine sampling: an
// independent reference for the merged bins.
double SampledAverage(const float* data, double width, double lo, double hi) {
  const int n = 20000;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double x = lo + (i + 0.5) * (hi - lo) / n;
    // Truncating x / width gives the old bin that holds x; x is never negative here.
    const int k = static_cast<int>(x / width);
    // Points past the old 100 bins lie beyond the old range and count as empty.
    sum += k < 100 ? data[k] : 0.0;
  }
  return sum / n;
}

TEST(VarHst, LocateInsideTheRange) {
  VarHst h;
  h.SetRange(0.0f, 10.0f);
  EXPECT_EQ(h.Locate(-0.001), -1);
  EXPECT_EQ(h.Locate(std::nan("")), -1);
  EXPECT_EQ(h.Locate(INFINITY), -1);
  EXPECT_EQ(h.Locate(0.0), 0);
  EXPECT_EQ(h.Locate(0.55), 5);
  EXPECT_EQ(h.Locate(9.95), 99);
  EXPECT_FLOAT_EQ(h.mAncho, 0.1f);
}

TEST(VarHst, WideningAveragesTheOldBinsAndKeepsTheIntegral) {
  VarHst h;
  h.SetRange(0.0f, 10.0f);
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (float& d : h.data) d = u(gen);
  VarHst old = h;
  const double integral = h.Integral();

  // 150 bins' worth: (150 + 2) x 0.1 / 100 is the new width.
  const int k = h.Locate(15.0);
  // With mMax = 100 x 0.152 = 15.2, the value 15.0 lands in bin 15 / 0.152 = 98.7, so bin 98.
  EXPECT_FLOAT_EQ(h.mAncho, 0.152f);
  EXPECT_FLOAT_EQ(h.mMax, 15.2f);
  EXPECT_EQ(k, static_cast<int>(15.0 / h.mAncho));
  EXPECT_LE(k, 99);
  EXPECT_NEAR(h.Integral(), integral, 1e-5 * integral);
  for (int j = 0; j < 100; ++j) {
    const double ref = SampledAverage(old.data, old.mAncho, j * h.mAncho, (j + 1) * h.mAncho);
    EXPECT_NEAR(h.data[j], ref, 1e-3) << "bin " << j;
  }
}

TEST(VarHst, RepeatedAndHugeWideningsKeepTheIntegral) {
  VarHst h;
  h.SetRange(0.0f, 10.0f);
  for (int k = 0; k < 100; ++k) h.data[k] = 1.0f + 0.01f * k;
  const double integral = h.Integral();
  for (double x : {10.5, 12.0, 40.0, 1e3, 1e5, 1e7, 3.3e7}) {
    const int k = h.Locate(x);
    ASSERT_GE(k, 0);
    ASSERT_LE(k, 99) << x;
    // The factor 1 - 1e-6 allows for the rounding of the float width.
    EXPECT_GE(x, k * static_cast<double>(h.mAncho) * (1 - 1e-6));
    EXPECT_NEAR(h.Integral(), integral, 1e-4 * integral) << x;
  }
}

TEST(VarHst, CommonBinningWidensTheNarrowerOne) {
  VarHst a, b;
  a.Fill(1.0f);
  b.Fill(2.0f);
  // Only b is widened, so CommonBinning has to widen a to match it.
  b.Locate(31.0);
  const double ia = a.Integral();
  CommonBinning(a, b);
  EXPECT_EQ(a.mAncho, b.mAncho);
  EXPECT_EQ(a.mMax, b.mMax);
  EXPECT_NEAR(a.Integral(), ia, 1e-5 * ia);
}

}  // namespace
}  // namespace morvex
