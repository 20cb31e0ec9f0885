// The dual-Pearson fit against profiles drawn from known Pearson IV
// parameters, and its refusal of a profile too poor to fix nine numbers.
#include "output/dual_pearson_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "output/profile_summary.h"
#include "output/run_summary.h"

namespace morvex {
namespace {

struct DualPearson {
  PearsonMoments head, tail;
  double tailFraction;
};

// Depths (angstrom) drawn from the mixture on [0, end] by inverting its
// cumulative distribution on a fine grid.
std::vector<double> Draw(const DualPearson& truth, double end, int count, std::mt19937_64& random) {
  const PearsonDensity head(truth.head, end), tail(truth.tail, end);
  const int points = 40000;
  const double step = end / points;
  std::vector<double> cumulative(points + 1, 0.0);
  auto density = [&](double x) { return (1 - truth.tailFraction) * head(x) + truth.tailFraction * tail(x); };
  for (int i = 1; i <= points; ++i) {
    cumulative[i] = cumulative[i - 1] + 0.5 * step * (density((i - 1) * step) + density(i * step));
  }
  std::uniform_real_distribution<double> uniform(0.0, cumulative.back());
  std::vector<double> depths;
  for (int n = 0; n < count; ++n) {
    const double u = uniform(random);
    const int i = static_cast<int>(std::upper_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
    const double below = cumulative[i - 1], above = cumulative[i];
    depths.push_back((i - 1 + (u - below) / (above - below)) * step);
  }
  return depths;
}

ProfileSummary SummaryOf(const std::vector<double>& depths) {
  Hist h;
  h.Initialize(0, 1e10, 1e15);
  for (double d : depths) h.Add(d, 1.0, d);
  h.Build();
  return SummarizeProfile(h, {});
}

// Each of the nine numbers is recovered within its sampling error: the mean
// of the fits of independent draws lies within two standard deviations of one
// fit from the truth. (The head's numbers are unbiased to within their
// standard errors; the tail's, fixed by fewer and overlapping ions, carry a
// bias of about half to one standard deviation of a fit at 1e5 ions, the same
// at 2e5; the search reaches the deviance's minimum, below the truth's.)
// Every fit stays within 0.1 decade of its profile.
TEST(DualPearsonFit, RecoversTheParametersItWasDrawnFromWithinTheirSamplingError) {
  const DualPearson truth{{300.0, 100.0, 0.3, 3.6}, {800.0, 250.0, 0.5, 4.5}, 0.15};
  const double truthValues[] = {truth.head.mean, truth.head.straggle, truth.head.skewness, truth.head.kurtosis,
                                truth.tail.mean, truth.tail.straggle, truth.tail.skewness, truth.tail.kurtosis,
                                truth.tailFraction};
  const char* names[] = {"head Rp", "head dRp", "head skewness", "head kurtosis", "tail Rp",
                         "tail dRp", "tail skewness", "tail kurtosis", "tail fraction"};
  constexpr int kDraws = 8;
  std::mt19937_64 random(20261218);
  std::vector<double> sum(9, 0.0), sum2(9, 0.0);
  ProfileSummary s;
  for (int draw = 0; draw < kDraws; ++draw) {
    s = SummaryOf(Draw(truth, 3000.0, 100000, random));
    const DualPearsonFit& f = s.dualPearson;
    ASSERT_TRUE(f.fitted) << f.reason;
    EXPECT_TRUE(f.reason.empty()) << f.reason;
    EXPECT_LT(f.rmsLog10, kGoodFitLog10);
    EXPECT_GT(f.qualityBins, 30);
    const double values[] = {f.head.mean, f.head.straggle, f.head.skewness, f.head.kurtosis, f.tail.mean,
                             f.tail.straggle, f.tail.skewness, f.tail.kurtosis, f.tailFraction};
    for (int i = 0; i < 9; ++i) {
      sum[i] += values[i];
      sum2[i] += values[i] * values[i];
    }
  }
  for (int i = 0; i < 9; ++i) {
    const double mean = sum[i] / kDraws;
    const double sd = std::sqrt(std::max(0.0, (sum2[i] - kDraws * mean * mean) / (kDraws - 1)));
    EXPECT_LT(std::fabs(mean - truthValues[i]), 2.0 * sd)
        << names[i] << ": mean " << mean << " of " << kDraws << " fits against " << truthValues[i]
        << ", standard deviation of a fit " << sd;
    EXPECT_GT(sd, 0.0) << names[i] << ": the draws are independent, so the fits differ";
  }
  // The last fit as the summary and summary.json give it (nm).
  SimulationSummary sim;
  sim.species.push_back({1, "B", "p.csv", s});
  const std::string text = SummaryText(sim);
  EXPECT_NE(text.find("    dual Pearson: head Rp "), std::string::npos) << text;
  EXPECT_NE(text.find("decade from the profile (RMS of log10 over its "), std::string::npos) << text;
  const std::string json = SummaryJson({"in", {sim}});
  EXPECT_NE(json.find("\"dual_pearson\": {\"fitted\": true, \"head\": {\"rp_nm\": "), std::string::npos) << json;
  EXPECT_NE(json.find("\"within_0_1_decade\": true, \"reason\": null}"), std::string::npos) << json;
}

// Ions piled against the surface (a decay of 3 nm, as ions stopped in a
// thin amorphized layer) beside a deep channeled body: the head pressed to
// the limits of the search is said to be a shape, not moments.
TEST(DualPearsonFit, AComponentAtTheLimitsOfTheSearchIsSaidToBeNoMoments) {
  std::mt19937_64 random(11);
  std::vector<double> depths = Draw({{600.0, 200.0, 0.3, 3.6}, {900.0, 250.0, 0.5, 4.5}, 0.1}, 3000.0, 70000, random);
  std::exponential_distribution<double> decay(1.0 / 30.0);
  for (int n = 0; n < 30000; ++n) depths.push_back(decay(random));
  const DualPearsonFit f = SummaryOf(depths).dualPearson;
  ASSERT_TRUE(f.fitted) << f.reason;
  EXPECT_NE(f.reason.find("at the limit of the search"), std::string::npos)
      << f.reason << " head " << f.head.skewness << " " << f.head.kurtosis;
}

// Forty ions give no bin of 10 % error: there is no fit, and the reason says why and what to do.
TEST(DualPearsonFit, AProfileOfFewIonsHasNoFitAndSaysWhy) {
  std::mt19937_64 random(7);
  const ProfileSummary s = SummaryOf(Draw({{300.0, 100.0, 0.3, 3.6}, {800.0, 250.0, 0.5, 4.5}, 0.15}, 3000.0, 40, random));
  EXPECT_FALSE(s.dualPearson.fitted);
  EXPECT_NE(s.dualPearson.reason.find("statistical error below 10 %"), std::string::npos) << s.dualPearson.reason;
  EXPECT_NE(s.dualPearson.reason.find("simulate more ions"), std::string::npos) << s.dualPearson.reason;
}

// The density itself: normalised, with the four moments it was made from
// (numerical moments over a range wide enough that the tails do not count).
TEST(PearsonDensity, HasTheMomentsItWasMadeFrom) {
  for (const PearsonMoments m : {PearsonMoments{5000.0, 300.0, 0.0, 3.5}, PearsonMoments{5000.0, 300.0, 0.8, 5.0},
                                 PearsonMoments{5000.0, 200.0, -0.5, 4.0}}) {
    const PearsonDensity f(m, 10000.0);
    ASSERT_TRUE(f.Valid());
    double s0 = 0, s1 = 0;
    const double h = 0.5;
    for (double x = 0.0; x <= 10000.0; x += h) {
      s0 += f(x) * h;
      s1 += x * f(x) * h;
    }
    const double mean = s1 / s0;
    double m2 = 0, m3 = 0, m4 = 0;
    for (double x = 0.0; x <= 10000.0; x += h) {
      const double d = x - mean;
      m2 += d * d * f(x) * h / s0;
      m3 += d * d * d * f(x) * h / s0;
      m4 += d * d * d * d * f(x) * h / s0;
    }
    EXPECT_NEAR(s0, 1.0, 1e-4);
    EXPECT_NEAR(mean, m.mean, 1e-3 * m.straggle);
    EXPECT_NEAR(std::sqrt(m2), m.straggle, 1e-3 * m.straggle);
    EXPECT_NEAR(m3 / std::pow(m2, 1.5), m.skewness, 0.01);
    EXPECT_NEAR(m4 / (m2 * m2), m.kurtosis, 0.02 * m.kurtosis);
  }
  EXPECT_FALSE(PearsonDensity({5000.0, 300.0, 0.0, 2.9}, 10000.0).Valid()) << "below the type-IV boundary";
}

}  // namespace
}  // namespace morvex
