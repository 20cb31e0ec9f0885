#include "core/random_variates.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morvex {
namespace {

// Sample mean, variance and third central moment of n draws.
struct Moments {
  double mean = 0.0, variance = 0.0, third = 0.0;
};

template <class Draw>
Moments SampleMoments(int n, Draw draw) {
  std::vector<double> x(n);
  double sum = 0.0;
  for (double& v : x) sum += v = draw();
  Moments m;
  m.mean = sum / n;
  for (double v : x) {
    const double d = v - m.mean;
    m.variance += d * d;
    m.third += d * d * d;
  }
  m.variance /= n - 1;
  m.third /= n;
  return m;
}

TEST(RandomVariates, NormalHasZeroMeanAndUnitVariance) {
  RanmarState rng;
  Seed(rng, 1802, 9373);
  const int n = 200000;
  const Moments m = SampleMoments(n, [&] { return NormalVariate(rng); });
  EXPECT_NEAR(m.mean, 0.0, 4.0 / std::sqrt(n));
  EXPECT_NEAR(m.variance, 1.0, 4.0 * std::sqrt(2.0 / n));
  EXPECT_NEAR(m.third, 0.0, 4.0 * std::sqrt(15.0 / n));
}

// The gamma law of shape k and unit scale has cumulants (n - 1)! k: mean k,
// variance k, third central moment 2k, fourth 3k^2 + 6k, sixth
// 15k^3 + 130k^2 + 120k. Both branches of the shape are drawn.
TEST(RandomVariates, GammaMatchesItsMoments) {
  RanmarState rng;
  Seed(rng, 12, 34);
  const int n = 200000;
  for (double k : {0.02, 0.3, 1.0, 2.5, 40.0, 1e4}) {
    const Moments m = SampleMoments(n, [&] { return GammaVariate(rng, k); });
    EXPECT_NEAR(m.mean, k, 4.0 * std::sqrt(k / n)) << k;
    const double fourth = 3.0 * k * k + 6.0 * k;
    EXPECT_NEAR(m.variance, k, 4.0 * std::sqrt((fourth - k * k) / n)) << k;
    // The skew tells the gamma law from a normal or a clipped normal of the same two moments.
    const double sixth = 15.0 * k * k * k + 130.0 * k * k + 120.0 * k;
    const double thirdVariance = (sixth - 4.0 * k * k - 6.0 * fourth * k + 9.0 * k * k * k) / n;
    EXPECT_NEAR(m.third, 2.0 * k, 4.0 * std::sqrt(thirdVariance)) << k;
  }
}

TEST(RandomVariates, PositiveVariateKeepsMeanAndVarianceAndNeverGoesBelowZero) {
  RanmarState rng;
  Seed(rng, 56, 78);
  const int n = 100000;
  for (auto [mean, variance] : {std::pair{15.0, 1500.0}, std::pair{200.0, 40.0}}) {
    double least = 1.0;
    const Moments m = SampleMoments(n, [&] {
      const double x = PositiveVariate(rng, mean, variance);
      least = std::min(least, x);
      return x;
    });
    const double k = mean * mean / variance, scale = variance / mean;
    EXPECT_NEAR(m.mean, mean, 4.0 * std::sqrt(variance / n));
    EXPECT_NEAR(m.variance, variance, 4.0 * scale * scale * std::sqrt((2.0 * k * k + 6.0 * k) / n));
    EXPECT_GE(least, 0.0);
  }
  // Nothing to draw about: the mean itself.
  EXPECT_EQ(PositiveVariate(rng, 7.0, 0.0), 7.0);
  EXPECT_EQ(PositiveVariate(rng, 0.0, 3.0), 0.0);
}

}  // namespace
}  // namespace morvex
