#include "target/damage_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "simulation/simulation.h"
#include "support/test_support.h"

namespace morvex {
namespace {

using test::ReadFile;
using test::TempDir;

// Level 2, area 100 A^2, bin width 0.1 A (volume 10 A^3), Ed 15 eV,
// Kinchin-Pease 0.8, amorphization at 0.05 atoms/A^3.
// Constants given as in an input, so no species default enters.
DamageProfile Level2Profile(double cteD = 1.0) {
  DamageProfile d;
  d.cteB = 0.5;
  d.cteC = 0.7;
  d.cteD = cteD;
  d.Begin(DamageModel{100.0, 2, 0.06, 0.8, 0.05, 0.15, 15.0, 1e5, 1.0}, true, "");
  return d;
}

TEST(DamageProfile, HandComputedKinchinPeaseAndArrhenius) {
  DamageProfile d = Level2Profile();
  // 'B' at level 2 counts Ed x weight = 0.3 eV whatever is reported:
  // N = 0.3 x 0.8 / 30 = 0.008. At 600 K, f = 0:
  // s = 1 x 1e5 x 1.62e-13 x exp(0.5 x 1.602e-19 / (1.38e-23 x 600))
  //   = 1.62e-8 x exp(9.673913) = 0.0002575384; density += s N / 10 A^3.
  d.Add({0.55, 1000.0, 'B', 0.02, 600.0});
  EXPECT_NEAR(d.recombination, 0.0002575384, 1e-10);
  EXPECT_NEAR(d.defects.data[5], 2.060308e-07, 1e-13);
  // 'I' with 0.3 eV: N = 0.008; a bin half amorphous raises the activation
  // energy by 0.7 x 0.5 eV: s = 0.2247869; dN = s N (1 - f).
  d.defects.data[5] = 0.025f;
  d.Add({0.57, 0.3, 'I', 0.02, 600.0});
  EXPECT_NEAR(d.recombination, 0.2247869, 1e-6 * 0.2247869);
  EXPECT_NEAR(d.defects.data[5], 0.02508991, 1e-8);  // a float bin
  EXPECT_NEAR(d.displacedTotal, 0.016, 1e-12);
  EXPECT_NEAR(d.batchDefects, 0.0009012079, 1e-6 * 0.0009012079);
  EXPECT_EQ(d.events, 2u);
  for (int k = 0; k < 100; ++k) {
    if (k != 5) {
      EXPECT_EQ(d.defects.data[k], 0.0f);
    }
  }
}

TEST(DamageProfile, EnergyRulesOfTheLevels) {
  struct Case {
    int level;
    char kind;
    double energy, weight, expectedN;
  } cases[] = {
      {1, 'B', 100.0, 1.0, 1.5 * 0.8 / 30.0},  // capped at CutOffEnergy x V = 1.5 eV
      {1, 'B', 1.0, 1.0, 1.0 * 0.8 / 30.0},    // below the cap: as reported
      {1, 'I', 100.0, 1.0, 1.5 * 0.8 / 30.0},
      {2, 'B', 1.0, 3.0, 45.0 * 0.8 / 30.0},   // always Ed x weight
      {2, 'I', 60.0, 3.0, 60.0 * 0.8 / 30.0},  // as reported
  };
  for (const Case& c : cases) {
    DamageProfile d;
    d.Begin(DamageModel{100.0, c.level, 0.06, 0.8, 0.05, 0.15, 15.0, 1e5, 1.0}, true, "");
    d.Add({0.05, c.energy, c.kind, c.weight, 300.0});
    EXPECT_NEAR(d.displacedTotal, c.expectedN, 1e-7 * c.expectedN) << c.level << c.kind << c.energy;
  }
}

TEST(DamageProfile, SaturatesAtTheAmorphizationDensity) {
  DamageProfile d = Level2Profile(1e10);  // no dynamic annealing: s = 1
  // Equal events, each growing the fraction by x were all to survive: the
  // bin fills as 1 - f = exp(-n x), however the dose is cut into events.
  const double N = 3.0 * 0.8 / 30.0, x = N / (10.0 * 0.05);
  double previous = 0.0;
  for (int n = 1; n <= 40; ++n) {
    d.Add({0.35, 3.0, 'I', 1.0, 300.0});
    const double f = *d.AmorphousFraction(0.35);
    EXPECT_LE(d.defects.data[3], 0.05f);
    EXPECT_GE(f, previous);
    EXPECT_NEAR(1.0 - f, std::exp(-n * x), 2e-6) << n;
    previous = f;
  }
  DamageProfile once = Level2Profile(1e10);
  once.Add({0.35, 40 * 3.0, 'I', 1.0, 300.0});
  EXPECT_NEAR(*once.AmorphousFraction(0.35), previous, 2e-6);
  // One event larger than the bin can hold saturates it; then nothing more
  // is added and the fraction stays 1.
  d.Add({0.35, 1e6, 'I', 1.0, 300.0});
  EXPECT_EQ(d.defects.data[3], 0.05f);
  EXPECT_DOUBLE_EQ(*d.AmorphousFraction(0.35), 1.0);
  const double before = d.batchDefects;
  d.Add({0.35, 1e6, 'I', 1.0, 300.0});
  EXPECT_EQ(d.defects.data[3], 0.05f);
  EXPECT_NEAR(d.batchDefects, before, 1e-6 * before);
}

TEST(DamageProfile, AmorphousFractionOutsideAndDeepWidens) {
  DamageProfile d = Level2Profile();
  EXPECT_FALSE(d.AmorphousFraction(-1.0).has_value());
  ASSERT_TRUE(d.AmorphousFraction(25.0).has_value());
  EXPECT_GT(d.defects.mAncho, 0.25f);
  // The additions follow the widened binning.
  d.Add({24.0, 30.0, 'I', 1.0, 0.0});
  EXPECT_EQ(d.added.mAncho, d.defects.mAncho);
}

TEST(DamageProfile, EventsNeverWriteTheFileAndASavedProfileReadsBack) {
  TempDir dir;
  OutputFolder folder(dir.Path());
  DamageProfile d = Level2Profile(1e10);
  // Workers add events too: only the master's explicit save writes the file.
  for (int i = 0; i < 20001; ++i) d.Add({0.01 * (i % 900), 3.0, 'I', 1.0, 300.0});
  EXPECT_FALSE(std::ifstream(dir.File("Amorph1D.dat")).good());
  d.Save(folder);
  const std::string text = ReadFile(dir.File("Amorph1D.dat"));
  EXPECT_EQ(text.rfind("# 0 10 0.1\n0 ", 0), 0u) << text.substr(0, 40);
  EXPECT_NE(text.find("\n# Distance(nm) defects/A^3  percentage_of_amorphization\n"),
            std::string::npos);

  // A later run starts from it; the text reader's trailing blank is dropped
  // and the width of the file wins over AnchoCajas.
  DamageProfile next;
  next.binWidth = 0.5;
  const std::string name = dir.File("Amorph1D.dat") + " ";
  testing::internal::CaptureStdout();
  next.Begin(DamageModel{100.0, 2, 0.06, 0.8, 0.05, 0.15, 15.0, 1e5, 1.0}, true, name.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "# Reading (" + dir.File("Amorph1D.dat") + ")\n");
  EXPECT_FLOAT_EQ(next.defects.mAncho, 0.1f);
  EXPECT_FLOAT_EQ(next.carriedDefects.mAncho, 0.1f);
  for (int k = 0; k < 100; ++k) {
    EXPECT_NEAR(next.defects.data[k], d.defects.data[k], 1e-5 * d.defects.data[k]) << k;
  }
}

TEST(DamageProfile, ReportBatchAppendsAndResets) {
  TempDir dir;
  OutputFolder folder(dir.Path());
  DamageProfile d;
  d.batchDefects = 1.5;
  d.ReportBatch(folder);
  d.ReportBatch(folder);
  EXPECT_EQ(ReadFile(dir.File("DDBC_1D.dat")), "1.500000\n0.000000\n");
  EXPECT_EQ(d.batchDefects, 0.0);
}

TEST(DamageProfile, WorkerAdditionsReachTheMaster) {
  DamageProfile master = Level2Profile(1e10);
  master.defects.data[2] = 0.01f;
  DamageProfile w1 = master, w2 = master;
  w1.Add({0.25, 5.0, 'I', 1.0, 300.0});
  w1.Add({0.85, 5.0, 'I', 1.0, 300.0});
  w2.Add({0.25, 2.0, 'I', 1.0, 300.0});
  w2.Add({30.0, 2.0, 'I', 1.0, 300.0});  // widens w2's bins
  VarHst a1, a2;
  w1.TakeAdditions(a1);
  w2.TakeAdditions(a2);
  EXPECT_EQ(w1.added.Integral(), 0.0);
  const double base = master.defects.Integral();
  master.MergeAdditions(a1);
  for (int k = 0; k < 100; ++k) EXPECT_FLOAT_EQ(master.defects.data[k], w1.defects.data[k]);
  master.MergeAdditions(a2);
  EXPECT_EQ(master.defects.mAncho, w2.defects.mAncho);
  EXPECT_NEAR(master.defects.Integral(), base + a1.Integral() + a2.Integral(), 1e-5 * base);
  // The surviving displacements seen by the master equal the workers' sums.
  EXPECT_NEAR((a1.Integral() + a2.Integral()) * 100.0, w1.batchDefects + w2.batchDefects,
              1e-4 * (w1.batchDefects + w2.batchDefects));
}

using DamageDeathTest = testing::Test;

TEST(DamageDeathTest, RefusedParametersAndFiles) {
  TempDir dir;
  DamageProfile d;
  EXPECT_EXIT(d.Begin(DamageModel{100, 2, 0.06, 0.8, 0.05, 0.15, 0.0, 1e5, 1.0}, true, ""),
              testing::ExitedWithCode(kBadDamageParameterStatus & 0xFF), "DisplacementEnergy");
  EXPECT_EXIT(d.Begin(DamageModel{100, 2, 0.06, 0.8, 0.0, 0.15, 15.0, 1e5, 1.0}, true, ""),
              testing::ExitedWithCode(kBadDamageParameterStatus & 0xFF), "AmorphizationDensity");
  const std::string missing = dir.File("none.dat") + " ";
  EXPECT_EXIT(d.Begin(DamageModel{100, 2, 0.06, 0.8, 0.05, 0.15, 15.0, 1e5, 1.0}, true, missing.c_str()),
              testing::ExitedWithCode(300 & 0xFF), "# I can't open \\(.*none.dat\\)\n");

  std::ostringstream good;
  good << "# 0 10 0.1\n";
  for (int k = 0; k < 100; ++k) good << k * 0.01 << " 0.001 2\n";
  std::string shortFile = good.str().substr(0, good.str().find("0.5 0.001"));
  std::string word = good.str();
  word.replace(word.find("0.08 0.001"), 10, "0.08 many");
  struct Case {
    std::string content, pattern;
  } cases[] = {
      {shortFile, "short.dat\\) ends after 50 of 100 data lines at line 52"},
      {word, "word.dat\\) does not hold three numbers at line 10"},
      {"# 0 10 0\n", "range.dat\\) has a bin width that is not positive at line 1"},
  };
  const char* names[] = {"short.dat", "word.dat", "range.dat"};
  for (int i = 0; i < 3; ++i) {
    dir.Write(names[i], cases[i].content);
    const std::string name = dir.File(names[i]);
    EXPECT_EXIT(d.Begin(DamageModel{100, 2, 0.06, 0.8, 0.05, 0.15, 15.0, 1e5, 1.0}, true, name.c_str()),
                testing::ExitedWithCode(300 & 0xFF), cases[i].pattern);
  }

  EXPECT_EXIT(d.Save(OutputFolder(dir.Path() + "/missing/dir")), testing::ExitedWithCode(301 & 0xFF), "# Error: DamageProfile::Save, Can't create .*Amorph1D.dat \\(No such file or directory\\)");
}

}  // namespace
}  // namespace morvex
