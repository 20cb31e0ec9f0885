#include "output/hist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "output/output_folder.h"
#include "output/profile_summary.h"
#include "support/test_support.h"

namespace morvex {
namespace {

using test::ReadFile;
using test::TempDir;

std::vector<std::vector<double>> DataLines(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

TEST(Hist, ZonesPerDecadeAndTheirLimits) {
  struct Case {
    int rareEvent;
    int zones;
  } cases[] = {{0, 0}, {1, 3}, {3, 9}, {6, 19}};
  for (const Case& c : cases) {
    Hist h;
    h.Initialize(c.rareEvent, 900.0, 1e14);
    EXPECT_EQ(h.zones, c.zones) << c.rareEvent;
    for (int i = 0; i < h.zones; ++i) EXPECT_DOUBLE_EQ(h.zoneDepth[i], (i + 1) * 900.0 / h.zones);
    EXPECT_EQ(h.maxDepth, 1.0);
    EXPECT_EQ(h.minDepth, 0.0);
  }
  Hist h;
  EXPECT_EXIT(h.Initialize(7, 1.0, 1.0), testing::ExitedWithCode(402 & 0xFF),
              "# Error: Hist::Initialize, Max number of orders of magnitude reached");
  // Far beyond an int of zones: refused the same way, never converted.
  EXPECT_EXIT(h.Initialize(2147483647, 1.0, 1.0), testing::ExitedWithCode(402 & 0xFF),
              "# Error: Hist::Initialize, Max number of orders of magnitude reached");
  EXPECT_EXIT(h.Initialize(-1, 1.0, 1.0), testing::ExitedWithCode(402 & 0xFF),
              "# Error: Hist::Initialize, RareEvent < 0");
}

TEST(Hist, BinsTheLastRecordAndTheOutsideOnes) {
  Hist h;
  h.Initialize(0, 1e10, 1e14);
  h.Add(10.0, 0.5, 10.0);
  h.Add(10.5, 0.5, 20.0);
  h.Add(200.0, 0.25, 40.0);   // the largest depth closes the last bin
  h.Add(-3.0, 0.125, 5.0);    // left through the surface
  h.Build();
  EXPECT_EQ(h.maxDepth, 200.0);
  EXPECT_EQ(h.minDepth, -3.0);
  EXPECT_EQ(h.maxDistance, 40.0);
  EXPECT_DOUBLE_EQ(h.realIons, 1.375);
  EXPECT_DOUBLE_EQ(h.outside, 0.125);
  EXPECT_DOUBLE_EQ(h.depthHist[5], 1.0);  // [10, 12) angstrom
  EXPECT_DOUBLE_EQ(h.depthHist[99], 0.25);
  EXPECT_EQ(h.depthHist[100], 0.0);
  EXPECT_DOUBLE_EQ(h.errorHist[5], 1.0 / std::sqrt(2.0));
  EXPECT_EQ(h.errorHist[6], 1e10);
  EXPECT_DOUBLE_EQ(h.distanceHist[25], 0.5);
  EXPECT_DOUBLE_EQ(h.distanceHist[50], 0.5);
  EXPECT_DOUBLE_EQ(h.distanceHist[99], 0.25);
}

// A bin's error is that of a sum of weighted draws, sqrt(sum w^2): equal
// weights give w sqrt(n), and one record of a full ion among tail records of
// 1/512 of it (what splitting leaves) dominates its bin, which then reads
// about +-100 % instead of value/sqrt(records).
TEST(Hist, ABinsErrorComesFromTheWeightsOfItsRecords) {
  struct Case {
    const char* what;
    double heavy;  // weight of the first record, 0 for none
    int light;     // records of weight 1/512
    double relativeError;
  };
  const double l = 1.0 / 512.0;
  const Case cases[] = {
      {"equal weights", 0.0, 16, 1.0 / 4.0},
      {"a lone heavy record", 1.0, 20, std::sqrt(1.0 + 20 * l * l) / (1.0 + 20 * l)},  // 0.962
      {"a lone record", 1.0, 0, 1.0},
  };
  for (const Case& c : cases) {
    Hist h;
    h.Initialize(3, 2000.0, 1e14);
    if (c.heavy > 0.0) h.Add(150.0, c.heavy, 150.0);
    for (int i = 0; i < c.light; ++i) h.Add(150.0 + 0.01 * i, l, 150.0);
    h.Add(1000.0, l, 1000.0);  // sets the bins 10 angstrom wide
    h.Build();
    const int k = 15;
    EXPECT_NEAR(h.errorHist[k] / h.depthHist[k], c.relativeError, 1e-12) << c.what;
    EXPECT_EQ(h.heaviestRecord[k], c.heavy > 0.0 ? c.heavy : l) << c.what;
  }
}

// A Build at every output point, as the master does, against one pass over
// every record written here: the same numbers to the last bit, also when
// the deepest record or the longest distance grows between two points and
// when particles leave through the surface.
TEST(Hist, BuildAtEveryOutputPointEqualsAWholePass) {
  struct Reference {
    double depthHist[kHistBins + 1] = {}, distanceHist[kHistBins + 1] = {}, errorHist[kHistBins + 1] = {};
    double heaviest[kHistBins + 1] = {};
    double realIons = 0, outside = 0, maxDepth = 0, minDepth = 1e10, maxDistance = 0;
  };
  auto wholePass = [](const std::vector<IonRecord>& records) {
    Reference ref;
    for (const IonRecord& r : records) {
      ref.maxDepth = std::max(ref.maxDepth, r.depth);
      ref.minDepth = std::min(ref.minDepth, r.depth);
      ref.maxDistance = std::max(ref.maxDistance, r.distance);
    }
    double counts[kHistBins + 1] = {}, squares[kHistBins + 1] = {};
    for (const IonRecord& r : records) {
      const int k = std::min(static_cast<int>(std::floor(100 * r.depth / ref.maxDepth)), 99);
      if (k < 0) {
        ref.outside += r.weight;
      } else {
        ref.depthHist[k] += r.weight;
        ref.distanceHist[std::min(static_cast<int>(100 * r.distance / ref.maxDistance), 99)] += r.weight;
        counts[k] += 1;
        squares[k] += r.weight * r.weight;
        ref.heaviest[k] = std::max(ref.heaviest[k], r.weight);
      }
      ref.realIons += r.weight;
    }
    for (int k = 0; k < kHistBins; ++k) ref.errorHist[k] = counts[k] ? std::sqrt(squares[k]) : 1e10;
    return ref;
  };
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Hist h;
  h.Initialize(3, 2000.0, 1e14);
  std::vector<IonRecord> added;
  for (int point = 1; point <= 60; ++point) {
    // Deeper tails now and then, a few back-scattered ones, split weights.
    const double reach = 100.0 * (1 + point / 7);
    for (int i = 0; i < 37; ++i) {
      const double depth = unit(random) < 0.05 ? -5.0 * unit(random) : reach * unit(random);
      const IonRecord r{depth, std::ldexp(1.0, -static_cast<int>(4 * unit(random))), std::fabs(depth) * 1.3};
      h.Add(r.depth, r.weight, r.distance);
      added.push_back(r);
    }
    h.Build();
    const Reference ref = wholePass(added);
    ASSERT_EQ(h.maxDepth, ref.maxDepth) << point;
    ASSERT_EQ(h.minDepth, ref.minDepth) << point;
    ASSERT_EQ(h.maxDistance, ref.maxDistance) << point;
    ASSERT_EQ(h.realIons, ref.realIons) << point;
    ASSERT_EQ(h.outside, ref.outside) << point;
    for (int k = 0; k < kHistBins; ++k) {
      ASSERT_EQ(h.depthHist[k], ref.depthHist[k]) << point << " bin " << k;
      ASSERT_EQ(h.distanceHist[k], ref.distanceHist[k]) << point << " bin " << k;
      ASSERT_EQ(h.errorHist[k], ref.errorHist[k]) << point << " bin " << k;
      ASSERT_EQ(h.heaviestRecord[k], ref.heaviest[k]) << point << " bin " << k;
    }
  }
  // A new simulation starts from nothing again.
  h.Initialize(3, 2000.0, 1e14);
  h.Add(50.0, 1.0, 50.0);
  h.Build();
  EXPECT_EQ(h.maxDepth, 50.0);
  EXPECT_EQ(h.realIons, 1.0);
  EXPECT_EQ(h.depthHist[99], 1.0);
}

TEST(Hist, DepthProfileFileAndItsIntermediateScaling) {
  TempDir dir;
  OutputFolder folder(dir.Path());
  Hist h;
  h.Initialize(0, 1e10, 1e14);
  for (int i = 0; i < 4; ++i) h.Add(50.0, 0.25, 50.0);
  h.Add(100.0, 0.25, 100.0);
  h.Add(-1.0, 0.5, 1.0);
  h.Build();
  h.SaveHisto(folder, 2, "P01", 1, 6, 6);
  const std::string full = ReadFile(dir.File(".P01_02"));
  // factor = 100 x 1e8 x dose / (realIons x maxDepth) = 1e24 / (1.75 x 100).
  const double factor = 1e24 / 175.0;
  std::istringstream header(full);
  std::string hash;
  double done, real, virt, outside;
  header >> hash >> done >> real >> virt >> outside;
  EXPECT_EQ(hash, "#");
  EXPECT_EQ(done, 6);
  EXPECT_DOUBLE_EQ(real, 1.75);
  EXPECT_EQ(virt, 6);
  EXPECT_NEAR(outside, 0.5 * factor, 1e-5 * 0.5 * factor);
  const auto rows = DataLines(full);
  ASSERT_EQ(rows.size(), 100u);  // bin 100 is in no line
  EXPECT_DOUBLE_EQ(rows[50][0], 5.0);  // nm
  EXPECT_NEAR(rows[50][1], factor, 1e-5 * factor);
  EXPECT_NEAR(rows[50][2], (1.0 - 0.5) * factor, 1e-5 * factor);  // error 1 / sqrt(4)
  EXPECT_NEAR(rows[50][3], 1.5 * factor, 1e-5 * factor);
  EXPECT_EQ(rows[49][1], 0.0);
  EXPECT_GT(rows[49][3], 1e30);  // an empty bin's error is far outside

  // Half of the trajectories without the full-dose switch: half the concentration.
  h.SaveHisto(folder, 2, "P", 0, 3, 6);
  const auto half = DataLines(ReadFile(dir.File(".P_02")));
  EXPECT_NEAR(half[50][1], rows[50][1] / 2.0, 1e-5 * rows[50][1]);

  // The distance profile is never scaled by the trajectories.
  h.SaveHistoR(folder, 2, "P");
  const std::string byDistance = ReadFile(dir.File(".D_P_02"));
  EXPECT_EQ(byDistance.rfind("#  Real ions = NumberOfImplants*EffectiveWeigth, Virtual ions\n# 1.75 6\n"
                             "#  Distance_travelled(nm), Conc. (at/cm^3\n", 0),
            0u)
      << byDistance;
  EXPECT_EQ(DataLines(byDistance).size(), 100u);
}

TEST(Hist, ASpeciesWithoutRecordsWritesEmptyProfiles) {
  TempDir dir;
  OutputFolder folder(dir.Path());
  Hist h;
  h.Initialize(3, 900.0, 1e14);
  h.Build();
  h.UpdateSplitDepths();
  h.SaveHisto(folder, 1, "E", 0, 0, 10);
  h.SaveHistoR(folder, 1, "E");
  h.SavePearsonIV(folder, 1, RestMoments(h, 1e30));
  for (const char* name : {".E_01", ".D_E_01", "PearsonIV_01.dat"}) {
    const std::string text = ReadFile(dir.File(name));
    EXPECT_EQ(text.find("nan"), std::string::npos) << name << "\n" << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << name << "\n" << text;
  }
  EXPECT_EQ(ReadFile(dir.File(".E_01")).substr(0, 10), "# 0 0 0 0\n");
  for (int i = 0; i < h.zones; ++i) EXPECT_GE(h.zoneDepth[i], 0.0);
}

TEST(Hist, SplitDepthsFollowTheHalvingDistances) {
  Hist h;
  h.Initialize(1, 1000.0, 1e14);  // 3 zones
  // Weight 1 in each of the distances 0, 1, ..., 99 and one record at 100.
  for (int d = 0; d <= 100; ++d) h.Add(d, 1.0, d);
  h.Build();
  h.UpdateSplitDepths();
  // Targets 50.5, 75.75, 88.375 of 101: the running sum passes them at bins 50, 75, 88.
  EXPECT_DOUBLE_EQ(h.zoneDepth[0], 49.0);
  EXPECT_DOUBLE_EQ(h.zoneDepth[1], 74.0);
  EXPECT_DOUBLE_EQ(h.zoneDepth[2], 87.0);

  // Everything in the first bin: the threshold is the surface, not in front of it.
  Hist shallow;
  shallow.Initialize(1, 1000.0, 1e14);
  shallow.Add(0.0, 1.0, 0.0);
  shallow.Add(0.0, 1.0, 0.0);
  shallow.Add(100.0, 0.001, 100.0);
  shallow.Build();
  shallow.UpdateSplitDepths();
  EXPECT_EQ(shallow.zoneDepth[0], 0.0);

  TempDir dir;
  OutputFolder folder(dir.Path());
  h.SaveSplitDepths(folder, 1, 200);
  h.SaveSplitDepths(folder, 1, 300);
  EXPECT_EQ(ReadFile(dir.File("RE_Depths.01")), "200\t4.9\t7.4\t8.7\t\n300\t4.9\t7.4\t8.7\t\n");
}

TEST(Hist, PearsonMomentsAgainstTheirSumsAndTheDegenerateCase) {
  TempDir dir;
  OutputFolder folder(dir.Path());
  Hist h;
  h.Initialize(0, 1e10, 1e14);
  // Bins 0..99 of width 1 angstrom; a peaked profile with heavy tails
  // (kurtosis above 3), the kind a Pearson IV describes.
  double s0 = 1e-6, s1 = 100.0 * 1e-6;  // the record at 100 counts as any other
  for (int k = 0; k < 100; ++k) {
    const double w = std::exp(-std::fabs(k - 40.0) / 8.0);
    h.Add(k + 0.5, w, k + 0.5);
    s0 += w;
    s1 += (k + 0.5) * w;
  }
  h.Add(100.0, 1e-6, 100.0);
  h.Build();
  h.SavePearsonIV(folder, 3, RestMoments(h, 1e30));
  const std::string text = ReadFile(dir.File("PearsonIV_03.dat"));
  const double m1 = std::stod(text.substr(text.find("m1 = ") + 5));
  EXPECT_NEAR(m1, s1 / s0, 1e-5 * m1);
  EXPECT_EQ(text.find("Cannot"), std::string::npos);
  const auto rows = DataLines(text);
  ASSERT_EQ(rows.size(), 100u);
  // Both profiles hold the dose over the range (steps of 1 angstrom = 1e-8 cm).
  double gauss = 0.0, pearson = 0.0;
  for (const auto& r : rows) {
    gauss += r[1] * 1e-8;
    pearson += r[2] * 1e-8;
  }
  EXPECT_NEAR(gauss, 1e14, 1e9);
  EXPECT_NEAR(pearson, 1e14, 1e9);

  Hist flat;
  flat.Initialize(0, 1e10, 1e14);
  flat.Add(30.0, 1.0, 30.0);
  flat.Add(30.0, 1.0, 30.0);
  flat.Build();
  flat.SavePearsonIV(folder, 4, RestMoments(flat, 1e30));
  const std::string degenerate = ReadFile(dir.File("PearsonIV_04.dat"));
  EXPECT_NE(degenerate.find("# Straggle   m2 = 0\n"), std::string::npos) << degenerate;
  EXPECT_NE(degenerate.find("# Cannot generate a Pearson IV\n"), std::string::npos) << degenerate;
}

// "PearsonIV_NN.dat" and the summary give one verdict on the same moments,
// also where ions left through the surface or the back (once the file
// counted them in its moments and said "Cannot generate" where the summary
// admitted a Pearson IV), and on both sides of the type-IV boundary.
TEST(Hist, PearsonFileAndSummaryNeverDisagree) {
  struct Case {
    const char* what;
    std::function<double(double)> shape;  // weight at a depth of 0 to 1000 angstrom
    double backScattered, transmitted;    // fractions of the weight
  };
  const std::vector<Case> cases = {
      {"a peaked profile, most ions back-scattered", [](double x) { return std::exp(-std::fabs(x - 400) / 60); }, 0.6, 0.0},
      {"a peaked profile, ions through the back", [](double x) { return std::exp(-std::fabs(x - 400) / 60); }, 0.0, 0.3},
      {"a flat profile", [](double) { return 1.0; }, 0.1, 0.0},
      {"a Gaussian", [](double x) { return std::exp(-0.5 * std::pow((x - 500) / 100, 2)); }, 0.05, 0.05},
  };
  TempDir dir;
  OutputFolder folder(dir.Path());
  constexpr double kBack = 1000.0;
  int index = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hist h;
    h.Initialize(0, 1e10, 1e14);
    double inside = 0.0;
    for (double x = 0.5; x < kBack; x += 1.0) inside += c.shape(x);
    for (double x = 0.5; x < kBack; x += 1.0) h.Add(x, c.shape(x) / inside, x);
    if (c.backScattered > 0) h.Add(-2.0, c.backScattered / (1 - c.backScattered - c.transmitted), 0.0);
    if (c.transmitted > 0) h.Add(1500.0, c.transmitted / (1 - c.backScattered - c.transmitted), 1500.0);
    h.Build();
    const ProfileSummary s = SummarizeProfile(h, {.backSurface = kBack, .fitDualPearson = false});
    h.SavePearsonIV(folder, index, RestMoments(h, kBack));
    const std::string text = ReadFile(dir.File("PearsonIV_0" + std::to_string(index++) + ".dat"));
    EXPECT_EQ(text.find("# Cannot generate a Pearson IV") == std::string::npos, s.pearson.admitted) << text;
    EXPECT_NEAR(std::stod(text.substr(text.find("m1 = ") + 5)), s.rpNm * 10, 1e-4 * s.rpNm * 10);
    EXPECT_NEAR(std::stod(text.substr(text.find("m4 = ") + 5)), s.kurtosis, 1e-4 * s.kurtosis);
  }
}

TEST(Hist, IonCountsLineAndUnwritableFolder) {
  Hist h;
  h.Initialize(0, 1e10, 1e14);
  h.Add(5.0, 0.5, 5.0);
  h.Build();
  std::ostringstream os;
  h.ShowIons(os, 2);
  EXPECT_EQ(os.str(), "\nProjectile 2,\tReal ions = 0.5,\tVirtual ions = 1\n");
  OutputFolder missing("/nonexistent-folder/x");
  EXPECT_EXIT(h.SaveHisto(missing, 1, "P", 1, 1, 1), testing::ExitedWithCode(301 & 0xFF),
              "# Error: SaveHisto, Can't create /nonexistent-folder/x/.P_01");
  EXPECT_EXIT(h.SaveHistoR(missing, 1, "P"), testing::ExitedWithCode(301 & 0xFF),
              "# Error: SaveHistoR, Can't create ");
  EXPECT_EXIT(h.SaveSplitDepths(missing, 1, 1), testing::ExitedWithCode(301 & 0xFF),
              "# Error: Hist::SaveSplitDepths, Can't create /nonexistent-folder/x/RE_Depths.01 \\(No such file or directory\\)");
}

}  // namespace
}  // namespace morvex
