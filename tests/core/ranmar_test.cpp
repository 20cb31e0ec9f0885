/*
 * Checks the seeded generator. A given seed must give exact known outputs after many draws, and
 * the self test must pass. Seeds at the edges of their ranges must be accepted, and an
 * out-of-range seed must only warn. Uniform draws must stay in [0, 1) with a mean within
 * statistical error. Random rotations must be proper orthonormal frames, and direction divergence
 * must follow its law for each type.
 */
#include "core/ranmar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morvex {
namespace {

TEST(Ranmar, KnownOutputsAfterTwentyThousandDraws) {
  RanmarState s;
  Seed(s, 1802, 9373);
  // Twenty thousand draws are thrown away so the six values come from a state well past seeding;
  // they must match exactly, so any change to seeding or to the order of updates shows here.
  for (int i = 0; i < 20000; ++i) UniformInt(s);
  const int32_t expected[] = {6533892, 14220222, 7275067, 6172232, 8354498, 10633180};
  for (int32_t e : expected) EXPECT_EQ(UniformInt(s), e);
}

TEST(Ranmar, SelfTestPasses) { EXPECT_EQ(SelfTest(), 0); }

TEST(Ranmar, SeedRangeEdgesAndWarning) {
  struct Case { int s1, s2; bool warns; };
  // Zero and both maxima are accepted silently; a first seed one past its maximum writes both
  // range messages to stderr, and the draws afterwards must still lie in [0, 1).
  for (const Case& c : {Case{0, 0, false}, Case{31328, 30081, false}, Case{31329, 0, true}}) {
    RanmarState s;
    testing::internal::CaptureStderr();
    Seed(s, c.s1, c.s2);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.warns) {
      EXPECT_NE(err.find("The first SEED must have a value beetwen 0 and 31328"), std::string::npos);
      EXPECT_NE(err.find("The second SEED beetwen 0 and 30081"), std::string::npos);
    } else {
      EXPECT_TRUE(err.empty()) << err;
    }
    for (int i = 0; i < 1000; ++i) {
      const double u = Uniform(s);
      ASSERT_GE(u, 0.0);
      ASSERT_LT(u, 1.0);
    }
  }
}

TEST(Ranmar, UniformMeanWithinStatisticalError) {
  RanmarState s;
  Seed(s, 12, 34);
  const int n = 200000;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += Uniform(s);
  const double mean = sum / n;
  // A uniform draw has variance 1/12, so for n = 200000 the standard error is about 6.5e-4 and the
  // tolerance about 2.6e-3.
  const double se = std::sqrt(1.0 / 12.0 / n);
  EXPECT_NEAR(mean, 0.5, 4.0 * se);
}

TEST(Ranmar, RandomRotationIsProperOrthonormal) {
  RanmarState s;
  Seed(s, 5, 7);
  for (int i = 0; i < 1000; ++i) {
    CrystalFrame f;
    RandomRotation(s, f);
    EXPECT_NEAR(f.X.Norm(), 1.0, 1e-12);
    EXPECT_NEAR(f.Y.Norm(), 1.0, 1e-12);
    EXPECT_NEAR(f.Z.Norm(), 1.0, 1e-12);
    EXPECT_NEAR(Dot(f.X, f.Y), 0.0, 1e-12);
    EXPECT_NEAR(Dot(f.X, f.Z), 0.0, 1e-12);
    EXPECT_NEAR(Dot(f.Y, f.Z), 0.0, 1e-12);
    // A triple product of 1 rules out a reflection, which would give -1.
    EXPECT_NEAR(Dot(Cross(f.X, f.Y), f.Z), 1.0, 1e-12);
  }
}

TEST(Ranmar, DivergenceLaws) {
  RanmarState s;
  Seed(s, 1, 2);
  const Vector dirs[] = {{1, 0, 0}, {0, 0, 1}, Vector(1, 1, 1).Normalized()};
  for (const Vector& d : dirs) {
    for (int type = 0; type <= 2; ++type) {
      Vector v = d;
      // With a zero spread every type is returned as given and the direction stays put to 1e-7.
      EXPECT_EQ(DivergeDirection(s, v, type, 0.0), type);
      EXPECT_NEAR((v - d).Norm(), 0.0, 1e-7);
    }
    // Type 2: every direction on the cone of half-angle R / sqrt(2).
    const double expectedCos = std::cos(10.0 * 0.707106781 * M_PI / 180.0);
    for (int i = 0; i < 200; ++i) {
      Vector v = d;
      DivergeDirection(s, v, 2, 10.0);
      EXPECT_NEAR(v.Norm(), 1.0, 1e-12);
      EXPECT_NEAR(Dot(v, d), expectedCos, 1e-9);
    }
    // Type 0: uniform over the cap, so the mean cosine is (1 + cos R) / 2.
    const double cosR = std::cos(5.0 * M_PI / 180.0);
    const int n = 20000;
    double sum = 0.0, sum2 = 0.0;
    for (int i = 0; i < n; ++i) {
      Vector v = d;
      DivergeDirection(s, v, 0, 5.0);
      const double c = Dot(v, d);
      // Every draw must fall inside the cap of half-angle 5 degrees, so its cosine is at least cos
      // R.
      ASSERT_GE(c, cosR - 1e-12);
      sum += c;
      sum2 += c * c;
    }
    const double mean = sum / n;
    // Standard error of the mean cosine from the sample's own second moment.
    const double se = std::sqrt((sum2 / n - mean * mean) / n);
    EXPECT_NEAR(mean, 0.5 * (1.0 + cosR), 4.0 * se);
  }
}

}  // namespace
}  // namespace morvex
