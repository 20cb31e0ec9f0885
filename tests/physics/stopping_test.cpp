#include "physics/stopping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/atom.h"
#include "simulation/simulation.h"
#include "support/test_support.h"

namespace morvex {
namespace {

// Tables go to a fresh folder; models and layer are set per test and restored.
class StoppingTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TABLES3DDIR", (dir.Path() + "/").c_str(), 1);
  }
  void TearDown() override { unsetenv("TABLES3DDIR"); }

  std::vector<double> ReadDoubles(const std::string& path) {
    const std::string bytes = test::ReadFile(path);
    std::vector<double> values(bytes.size() / sizeof(double));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
  }

  // The tables' stopping in layer `layer` with RS0 rs0, and the chosen model directly.
  double S(double v, double Z1, double rs) {
    stp->SetModels(models);
    return stp->Stopping(v, Z1, rs, layer, rs0);
  }
  double Model(double v, double Z1, double rs) {
    stp->SetModels(models);
    return stp->ModelStopping(v, Z1, rs, rs0);
  }
  double Local(double v, double Z1, double rs) const {
    return LocalDensityStopping(v, Z1, rs, StoppingContext{models.ionization, rs0});
  }
  double Mean(double v, double Z1, double rs) const {
    return MeanDensityStopping(v, Z1, rs, StoppingContext{models.ionization, rs0});
  }

  test::TempDir dir;
  std::unique_ptr<STP> stp = std::make_unique<STP>();
  ElectronicModels models{2, 0};
  double rs0 = 1.85;
  int layer = 0;
  List<Species> species;
};

// Bethe stopping of a proton in an electron gas, hartree/bohr: (4 pi n / v^2) ln(2 v^2 / wp).
double BetheElectronGas(double v, double rs) {
  const double wp2 = 3.0 / (rs * rs * rs);
  return wp2 / (v * v) * std::log(2.0 * v * v / std::sqrt(wp2));
}

TEST_F(StoppingTest, ProtonStoppingIsLinearAtLowVelocityAndBetheAboveItsSwitch) {
  for (double rs : {1.0, 2.0, 3.5}) {
    const double switchV = std::sqrt(std::sqrt(3.0 / (rs * rs * rs)) * 0.5 * std::exp(1.0));
    const double slope = ProtonStopping(0.01, rs) / 0.01;
    EXPECT_GT(slope, 0.0);
    for (double v : {0.001, 0.1, 0.5 * switchV, 0.99 * switchV})
      EXPECT_NEAR(ProtonStopping(v, rs) / v, slope, 1e-12 * slope) << rs << " " << v;
    EXPECT_EQ(ProtonStopping(0.0, rs), 0.0);
    // Far above the switch the Bethe form is the smaller one.
    for (double v : {3.0, 10.0, 30.0})
      EXPECT_NEAR(ProtonStopping(v, rs), 51.42 * BetheElectronGas(v, rs), 1e-10 * ProtonStopping(v, rs));
  }
}

TEST_F(StoppingTest, ProtonsStopAlikeInBothModelsWhateverTheIonization) {
  for (int ionization = 0; ionization < kNumberOfIonizationModels; ++ionization) {
    models.ionization = ionization;
    for (double v : {0.05, 0.7, 2.0, 8.0})
      for (double rs : {1.2, 2.0, 4.0}) {
        const double sp = ProtonStopping(v, rs);
        EXPECT_DOUBLE_EQ(Local(v, 1.0, rs), sp);
        EXPECT_DOUBLE_EQ(Mean(v, 1.0, rs), sp);
      }
  }
}

TEST_F(StoppingTest, IonizationFractionsStayInTheUnitInterval) {
  for (const IonizationModelEntry& m : IonizationModels)
    for (double y = 0.0; y < 40.0; y += 0.01) {
      const double q = m.function(y);
      ASSERT_GE(q, 0.0) << m.name << " " << y;
      ASSERT_LE(q, 1.0) << m.name << " " << y;
    }
  // Below its threshold CGJ would be negative; the fraction is raised to 0.
  EXPECT_EQ(CGJIonization(0.0), 0.0);
  EXPECT_EQ(MPIonization(0.0), 0.0);
}

TEST_F(StoppingTest, IonStoppingIsLinearAtLowVelocityAndZSquaredWhenStripped) {
  for (int model : {1, 2})
    for (int ionization = 0; ionization < kNumberOfIonizationModels; ++ionization) {
      models.stopping = model;
      models.ionization = ionization;
      for (double Z1 : {5.0, 15.0, 33.0}) {
        const double s1 = Model(0.001, Z1, 2.0);
        EXPECT_GT(s1, 0.0);
        EXPECT_NEAR(Model(0.002, Z1, 2.0), 2.0 * s1, 1e-5 * s1);
        EXPECT_EQ(Model(0.0, Z1, 2.0), 0.0);
      }
      // A fast light ion is bare: Z1^2 times the proton (ionization models reach 1 at different speeds).
      const double v = 25.0;
      EXPECT_NEAR(Model(v, 5.0, 2.0) / (25.0 * ProtonStopping(v, 2.0)), 1.0, 0.01);
    }
  // Screened by the local gas at rs = RS0, both models agree.
  for (double v : {0.1, 1.0})
    EXPECT_DOUBLE_EQ(Mean(v, 15.0, rs0), Local(v, 15.0, rs0));
}

TEST_F(StoppingTest, TableFileHoldsTheModelOnItsGridRowsOfRs) {
  const double v = 0.9, rs = 2.0;
  const double s = S(v, 5.0, rs);
  const std::string path = dir.Path() + "/InelNonLocal05_02_00_1.85.dat";
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 6600000u);
  const std::vector<double> t = ReadDoubles(path);
  for (int i : {0, 1, 99, 299})
    for (int j : {0, 7, 1000, 2749})
      EXPECT_DOUBLE_EQ(t[i * 2750 + j], Mean(0.001 + 0.002 * j, 5.0, 0.001 + 0.02 * i)) << i << " " << j;
  // The lookup reads column j as v = 0.002 j and row i as rs = 0.02 i.
  EXPECT_DOUBLE_EQ(S(0.002 * 450, 5.0, 0.02 * 100), t[100 * 2750 + 450]);
  EXPECT_NEAR(s, Mean(v, 5.0, rs), 0.005 * s);
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(e.path().extension(), ".dat") << "left behind: " << e.path();
}

TEST_F(StoppingTest, LookupInterpolatesOnTheGridAndComputesBeyondIt) {
  models.stopping = 1;
  models.ionization = 3;
  // Inside the grid the bilinear lookup follows the model (the half-step offset aside).
  for (double v : {0.3, 0.77, 1.5, 4.2})
    for (double rs : {1.1, 2.0, 3.3, 5.5}) {
      const double direct = Model(v, 15.0, rs);
      EXPECT_NEAR(S(v, 15.0, rs), direct, 0.01 * direct) << v << " " << rs;
    }
  // rs = 6.0 or v = 5.5 lie beyond the last cell: the model itself.
  for (auto [v, rs] : {std::pair{1.0, 6.0}, std::pair{5.5, 2.0}, std::pair{12.0, 9.0}})
    EXPECT_EQ(S(v, 15.0, rs), Model(v, 15.0, rs));
  // v = 0 reads the first column, made at v = 0.001.
  EXPECT_DOUBLE_EQ(S(0.0, 15.0, 2.0), Model(0.001, 15.0, 2.001));
}

// Within a cell the lookup is linear in velocity: its slope carries the force
// from one velocity of the cell to any other; beyond the table there is none.
TEST_F(StoppingTest, SlopeCarriesTheLookupAcrossItsCell) {
  const double Z1 = 5.0;
  stp->SetModels(models);
  const double* t = stp->TableFor(Z1, layer, rs0);
  for (double rs : {0.37, 2.013, 4.9})
    for (int j : {3, 450, 2000}) {
      const double v1 = 0.002 * j + 0.0003, v2 = 0.002 * j + 0.0017;
      const STP::ForceAndSlope at = stp->InterpolateWithSlope(t, v1, Z1, rs, rs0);
      EXPECT_TRUE(at.tabulated);
      EXPECT_EQ(at.force, S(v1, Z1, rs));
      EXPECT_NEAR(at.force + at.slope * (v2 - v1), S(v2, Z1, rs), 1e-12 * S(v2, Z1, rs)) << rs << " " << j;
    }
  const STP::ForceAndSlope beyond = stp->InterpolateWithSlope(t, 1.0, Z1, 6.5, rs0);
  EXPECT_FALSE(beyond.tabulated);
  EXPECT_EQ(beyond.force, Model(1.0, Z1, 6.5));
}

// The points of a path looked up together give what each gives alone, bit for
// bit: fours wholly in the table, fours with a point beyond it, and a tail.
TEST_F(StoppingTest, PointsAlongAPathAreLookedUpAsOneByOne) {
  const double Z1 = 5.0;
  stp->SetModels(models);
  const double* t = stp->TableFor(Z1, layer, rs0);
  constexpr int kCount = 30;
  double v[kCount], rs[kCount], force[kCount], slope[kCount];
  bool tabulated[kCount];
  for (int n = 0; n < kCount; ++n) {
    v[n] = 0.0137 + 0.1913 * n;
    rs[n] = 0.011 + 0.19 * n;
  }
  v[9] = 5.6;    // beyond the last velocity
  rs[14] = 6.2;  // beyond the last rs
  v[28] = 0.0;   // the last points form no whole four
  stp->InterpolateAlong(t, Z1, rs0, {kCount, v, rs, force, slope, tabulated});
  for (int n = 0; n < kCount; ++n) {
    const STP::ForceAndSlope alone = stp->InterpolateWithSlope(t, v[n], Z1, rs[n], rs0);
    EXPECT_EQ(force[n], alone.force) << n;
    EXPECT_EQ(slope[n], alone.slope) << n;
    EXPECT_EQ(tabulated[n], alone.tabulated) << n;
  }
  EXPECT_FALSE(tabulated[9]);
  EXPECT_FALSE(tabulated[14]);
}

TEST_F(StoppingTest, NoStoppingGivesZeroAndStillWritesItsTable) {
  models.stopping = 0;
  for (double v : {0.0, 0.5, 3.0, 9.0})
    for (double rs : {0.5, 2.0, 7.0}) EXPECT_EQ(S(v, 5.0, rs), 0.0);
  const std::vector<double> t = ReadDoubles(dir.Path() + "/InelNonLocal05_00_00_1.85.dat");
  ASSERT_EQ(t.size(), 825000u);
  for (double x : t) ASSERT_EQ(x, 0.0);
}

TEST_F(StoppingTest, ModelsRs0AndLayerChooseTheTableAndFreeingRereadsIt) {
  S(1.0, 15.0, 2.0);
  models.ionization = 1;
  rs0 = 2.0;
  layer = 1;
  const double other = S(1.0, 15.0, 2.0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/InelNonLocal15_02_00_1.85.dat"));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/InelNonLocal15_02_01_2.00.dat"));
  EXPECT_TRUE(stp->HasTable(15, 0));
  EXPECT_TRUE(stp->HasTable(15, 1));
  stp->FreeTables();
  EXPECT_FALSE(stp->HasTable(15, 0));
  EXPECT_FALSE(stp->HasTable(15, 1));
  testing::internal::CaptureStderr();
  EXPECT_EQ(S(1.0, 15.0, 2.0), other);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("# Reading " + dir.Path() + "/InelNonLocal15_02_01_2.00.dat"), std::string::npos) << err;
}

TEST_F(StoppingTest, ShortTableFileIsMadeAgain) {
  dir.Write("InelNonLocal05_02_00_1.85.dat", "truncated");
  testing::internal::CaptureStderr();
  const double s = S(1.0, 5.0, 2.0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("# Generating non-local inelastic stopping table Z = 5"), std::string::npos) << err;
  EXPECT_EQ(std::filesystem::file_size(dir.Path() + "/InelNonLocal05_02_00_1.85.dat"), 6600000u);
  EXPECT_NEAR(s, Mean(1.0, 5.0, 2.0), 0.005 * s);
}

TEST_F(StoppingTest, UnwritableTableFolderEndsTheRun) {
  setenv("TABLES3DDIR", (dir.Path() + "/missing/").c_str(), 1);
  EXPECT_EXIT(S(1.0, 5.0, 2.0), testing::ExitedWithCode(301 & 0xFF),
              "# Error, STP::Stopping, Can't write in .*/missing/InelNonLocal05_02_00_1.85.dat");
}

TEST_F(StoppingTest, SpeciesBeyondTheTablesAreRefusedAtStartUp) {
  species.Clear();
  species.Add(Species("U", 238.0, 92, 200.0));
  CheckStoppingSpecies(species);  // 92 fits
  Species heavy;
  heavy.SetSymbol("Xx");
  heavy.Z = 104;
  species.Add(heavy);
  EXPECT_EXIT(CheckStoppingSpecies(species), testing::ExitedWithCode(504 & 0xFF),
              "# Error: STP, the species Xx has atomic number 104, beyond the electronic stopping tables");
  species.Clear();
}

TEST_F(StoppingTest, ModelsAreChosenByName) {
  struct Case { const char* stopping; const char* ionization; int s, i; };
  for (Case c : {Case{"Our ", "ZBL ", 2, 0}, Case{"None ", "MP ", 0, 3}, Case{"? ", "CGJ ", 3, 2}, Case{"ZBL ", "BK ", 1, 1}}) {
    char stopping[80], ionization[80];
    std::strcpy(stopping, c.stopping);
    std::strcpy(ionization, c.ionization);
    testing::internal::CaptureStdout();
    models = SelectElectronicModels(stopping, ionization, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // The names without the reader's final blank.
    stopping[std::strlen(stopping) - 1] = '\0';
    ionization[std::strlen(ionization) - 1] = '\0';
    EXPECT_EQ(models.stopping, c.s) << c.stopping;
    EXPECT_EQ(models.ionization, c.i) << c.ionization;
    EXPECT_NE(out.find(" Using " + std::string(stopping) + " for stopping. " + StoppingModels[c.s].description),
              std::string::npos) << out;
    EXPECT_NE(out.find(" Using " + std::string(ionization) + " as ionization. " + IonizationModels[c.i].description),
              std::string::npos) << out;
  }
  // "?" runs without stopping.
  models.stopping = 3;
  EXPECT_EQ(Model(1.0, 5.0, 2.0), 0.0);
  char bad[80] = "XYZ ", good[80] = "ZBL ";
  EXPECT_EXIT(SelectElectronicModels(bad, good, 0), testing::ExitedWithCode(502 & 0xFF),
              "# The stopping you can select are:\n# \\?\n#  This help\n# Our\n#  Our model\n# ZBL\n#  BK stopping\n"
              "# None\n#  No stopping\n");
  char ok[80] = "Our ", wrong[80] = "XYZ ";
  EXPECT_EXIT(SelectElectronicModels(ok, wrong, 0), testing::ExitedWithCode(503 & 0xFF),
              "# The ionization you can select are:\n# MP\n#  MP  ionization\n# CGJ\n#  CGJ ionization\n# BK\n"
              "#  BK  ionization\n# ZBL\n#  ZBL ionization\n");
}

}  // namespace
}  // namespace morvex
