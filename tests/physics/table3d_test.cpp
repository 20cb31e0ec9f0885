#include "physics/table3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "physics/scattering_integral.h"
#include "simulation/simulation.h"
#include "support/test_support.h"
#include "target/edt1d.h"

namespace morvex {
namespace {

// The species and screening choices the tables are made for.
List<Species> species;
SpecificPotentials potentials;

using Values = std::function<void(double E, double p, double* v)>;

// Reach of the bare Coulomb collision of the tables below: cot(theta/2) = p E / K.
constexpr double kCoulombReach = 2000.0;  // eV angstrom

// A table that the lookup reproduces between its grid points: the geometry
// bilinear in (E, p), the recoil energy and cosine of a bare Coulomb collision
// of equal masses (Tmax = E), whose deflection is a straight line in ln p and ln E.
void Reproducible(double E, double p, double* v) {
  const double c = p * E / kCoulombReach;
  const double T = E / (1.0 + c * c);
  v[0] = -(0.1 + 1e-7 * E + 0.01 * p + 1e-8 * E * p);
  v[1] = 0.5 + 1e-6 * E * p;
  v[2] = std::sqrt(T / E);
  v[3] = 0.9 * E;  // not read: the projectile keeps what the recoil leaves
  v[4] = T;
  v[5] = v[6] = 7.0;  // never interpolated
}

// Values that break every clamp of the lookup.
void OutOfRange(double E, double, double* v) {
  v[0] = 1.0;
  v[1] = 0.0;
  v[2] = 0.0;
  v[3] = 1.2 * E;
  v[4] = -1.0;
  v[5] = v[6] = 0.0;
}

std::string AsciiTable(const Values& f, int numbers = kTableSize) {
  std::string text(199, '%');
  text += '\n';
  const char head[] = "nE=72,nS=30,nV=7";
  text.replace(0, sizeof(head), head, sizeof(head));
  char line[64];
  int written = 0;
  for (int e = 0; e < kTableEnergies; ++e) {
    for (int j = 0; j < kTableImpacts; ++j) {
      double v[kTableValues];
      f(kEnergyGrid[e], kImpactGrid[j], v);
      for (int k = 0; k < kTableValues && written < numbers; ++k, ++written) {
        std::snprintf(line, sizeof(line), "%.17g%c", v[k], k == kTableValues - 1 ? '\n' : ' ');
        text += line;
      }
    }
  }
  return text;
}

// B and Si as the species of the run, and the tables folder in a temporary folder.
class TableTest : public testing::Test {
 protected:
  void SetUp() override {
    species.Clear();
    species.Add(Species("B", 10.811, 5, 1480.0));
    species.Add(Species("Si", 28.086, 14, 645.0));
    setenv("TABLES3DDIR", (dir.Path() + "/").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TABLES3DDIR");
    species.Clear();
  }
  test::TempDir dir;
};

TEST_F(TableTest, NamesCarryThePotentialLetterAndBothAtomicNumbers) {
  char name[32];
  NuclearTableName(name, potentials, 5, 14);
  EXPECT_STREQ(name, "Zel0514.dat");
  potentials.type[14][5] = 3;
  NuclearTableName(name, potentials, 14, 5);
  EXPECT_STREQ(name, "Mel1405.dat");
  potentials.type[14][5] = 0;
  unsetenv("TABLES3DDIR");
  EXPECT_STREQ(TablesDirectory(), "./Tables/");
}

TEST_F(TableTest, AsciiTableIsConvertedToBinaryAndReadBackNextRun) {
  dir.Write("Zel0505.dat", AsciiTable(Reproducible));
  {
    TBL t;
    testing::internal::CaptureStderr();
    t.Bind(species, potentials);
    t.LoadAll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "# Found ... " + dir.Path() + "/Zel0505.dat\n");
    ASSERT_NE(t.tables[0][0], nullptr);
    EXPECT_EQ(t.tables[0][1], nullptr);
    EXPECT_EQ(t.tables[1][0], nullptr);
    EXPECT_EQ(t.tables[1][1], nullptr);
  }
  const std::string binary = test::ReadFile(dir.File("Zel0505.lit"));
  ASSERT_EQ(binary.size(), 200u + 120960u);
  EXPECT_EQ(binary.substr(0, 18), std::string("nE=72,n_S=30,nV=7\0", 18));
  EXPECT_EQ(binary.find_first_not_of('%', 18), 199u);
  EXPECT_EQ(binary[199], '\n');
  double v[kTableValues];
  Reproducible(kEnergyGrid[3], kImpactGrid[4], v);
  double stored;
  std::memcpy(&stored, binary.data() + 200 + (3 * 210 + 4 * 7 + 3) * 8, 8);
  EXPECT_EQ(stored, v[3]);

  TBL next;
  testing::internal::CaptureStderr();
  next.Bind(species, potentials);
    next.LoadAll();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "# Found " + dir.Path() + "/Zel0505.lit (100%) OK. \n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);  // no temporary left
}

TEST_F(TableTest, LookupFollowsTheDeflectionBetweenGridPointsAndExtrapolatesBelowTheGrid) {
  dir.Write("Zel0505.dat", AsciiTable(Reproducible));
  TBL t;
  testing::internal::CaptureStderr();
  t.Bind(species, potentials);
    t.LoadAll();
  testing::internal::GetCapturedStderr();
  const struct { double E, p; bool belowGrid; } points[] = {
      {10.0, 0.0005, false},  // first grid point
      {kEnergyGrid[30], kImpactGrid[13], false},  // exact grid hit
      {20.5, 0.02, false}, {333.0, 1.1, false}, {15000.0, 0.5, false}, {7e6, 4.5, false}, {8.2e6, 4.999, false},
      {5.0, 0.0001, true}, {1.0, 0.0, true}, {0.1, -0.3, true},  // extrapolated
  };
  for (const auto& q : points) {
    double v[kTableValues];
    Reproducible(q.E, q.p, v);
    const NuclearCollision c = t.Lookup(1, 1, q.E, q.p);
    SCOPED_TRACE(testing::Message() << "E=" << q.E << " p=" << q.p);
    EXPECT_NEAR(c.x1, v[0], 1e-9 * std::abs(v[0]));
    EXPECT_NEAR(c.x2, v[1], 1e-9 * std::abs(v[1]));
    if (!q.belowGrid) {
      EXPECT_NEAR(c.T, v[4], 1e-9 * v[4]);
      EXPECT_NEAR(c.cosRecoil, v[2], 1e-9);
    }
    EXPECT_DOUBLE_EQ(c.E1 + c.T, q.E);
    EXPECT_EQ(c.inelastic, 0.0);
    EXPECT_EQ(c.inelastic2, 0.0);
  }
  // An exact hit gives the stored row itself.
  const NuclearCollision hit = t.Lookup(1, 1, kEnergyGrid[30], kImpactGrid[13]);
  EXPECT_DOUBLE_EQ(hit.T, t.tables[0][0][30 * 210 + 13 * 7 + 4]);
  EXPECT_DOUBLE_EQ(hit.cosRecoil, t.tables[0][0][30 * 210 + 13 * 7 + 2]);
}

TEST_F(TableTest, LookupClampsToPhysicalValues) {
  dir.Write("Zel0514.dat", AsciiTable(OutOfRange));
  TBL t;
  testing::internal::CaptureStderr();
  t.Bind(species, potentials);
    t.LoadAll();
  testing::internal::GetCapturedStderr();
  const NuclearCollision c = t.Lookup(1, 2, 1234.5, 0.7);
  EXPECT_EQ(c.x1, 0.0);
  EXPECT_DOUBLE_EQ(c.E1, 1234.5);  // never above E
  EXPECT_EQ(c.T, 0.0);             // never negative
}

TEST_F(TableTest, BeyondTheLastIntervalEndsTheRun) {
  dir.Write("Zel0505.dat", AsciiTable(Reproducible));
  TBL t;
  testing::internal::CaptureStderr();
  t.Bind(species, potentials);
    t.LoadAll();
  testing::internal::GetCapturedStderr();
  EXPECT_EXIT(t.Lookup(1, 1, 8254041.852, 0.5), testing::ExitedWithCode(407 & 0xFF),
              "# Error: Maximum energy tabulated reached\n# E= 8.25404e\\+06 eV, p=0.5 angstroms\n# nE= 71, np=10\n");
  EXPECT_EXIT(t.Lookup(1, 1, 1e7, 0.5), testing::ExitedWithCode(407 & 0xFF), "# nE= 71, np=10");
  EXPECT_EXIT(t.Lookup(1, 1, 1000.0, 5.0), testing::ExitedWithCode(407 & 0xFF),
              "# E= 1000 eV, p=5 angstroms\n# nE= 24, np=29");
  EXPECT_EXIT(t.Lookup(1, 1, NAN, 0.5), testing::ExitedWithCode(407 & 0xFF), "Maximum energy");
}

TEST_F(TableTest, CutBinaryTableIsNotUsed) {
  dir.Write("Zel0505.dat", AsciiTable(Reproducible));
  std::string binary = AsciiTable(Reproducible).substr(0, 200) + std::string(60000, '\0');
  dir.Write("Zel0505.lit", binary);
  TBL t;
  testing::internal::CaptureStderr();
  t.Bind(species, potentials);
    t.LoadAll();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("# Found " + dir.Path() + "/Zel0505.lit (49%) incomplete: not used"), std::string::npos) << err;
  EXPECT_NE(err.find("# Found ... " + dir.Path() + "/Zel0505.dat\n"), std::string::npos) << err;
  EXPECT_EQ(test::ReadFile(dir.File("Zel0505.lit")).size(), 200u + 120960u);  // rewritten whole
  double v[kTableValues];
  Reproducible(kEnergyGrid[40], kImpactGrid[20], v);
  EXPECT_EQ(t.tables[0][0][40 * 210 + 20 * 7 + 4], v[4]);
}

TEST_F(TableTest, CutAsciiTableIsNotUsed) {
  dir.Write("Zel1414.dat", AsciiTable(Reproducible, 15000));
  TBL t;
  testing::internal::CaptureStderr();
  t.Bind(species, potentials);
    t.LoadAll();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(dir.Path() + "/Zel1414.dat incomplete (15000 of 15120 values): not used"), std::string::npos)
      << err;
  EXPECT_EQ(t.tables[1][1], nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.File("Zel1414.lit")));
}

// A damaged binary table (NaN bytes, a garbage header, junk after it) is
// reported with its name, not used, and made again from the ASCII form.
TEST_F(TableTest, DamagedBinaryTableIsReportedAndRebuilt) {
  const std::string ascii = AsciiTable(Reproducible);
  std::string good;
  {
    dir.Write("Zel0505.dat", ascii);
    TBL t;
    testing::internal::CaptureStderr();
    t.Bind(species, potentials);
    t.LoadAll();
    testing::internal::GetCapturedStderr();
    good = test::ReadFile(dir.File("Zel0505.lit"));
    ASSERT_EQ(good.size(), 200u + 120960u);
  }
  std::string nanBytes = good;
  nanBytes.replace(200 + 8 * 777, 8, std::string("\x00\x00\x00\x00\x00\x00\xf8\x7f", 8));
  std::string garbage = good;
  garbage.replace(0, 18, "this is no header!");
  struct Case { const char* what; std::string file; const char* problem; } cases[] = {
      {"NaN bytes", nanBytes, "(100%) holding a value that is not a number (value 777): not used"},
      {"garbage header", garbage, "(100%) without the header of a binary table: not used"},
      {"junk appended", good + "junk", "(100%) longer than a table: not used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("Zel0505.lit", c.file);
    TBL t;
    testing::internal::CaptureStderr();
    t.Bind(species, potentials);
    t.LoadAll();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("# Found " + dir.File("Zel0505.lit") + " " + c.problem), std::string::npos) << err;
    EXPECT_EQ(err.find("OK."), std::string::npos) << err;
    ASSERT_NE(t.tables[0][0], nullptr);
    EXPECT_TRUE(std::isfinite(t.tables[0][0][777]));
    EXPECT_EQ(test::ReadFile(dir.File("Zel0505.lit")), good);  // made again from the ASCII form
  }
}

// A "nan" in the ASCII form is not loaded and never reaches the binary form.
TEST_F(TableTest, AsciiTableWithANonNumberIsNotUsed) {
  std::string ascii = AsciiTable(Reproducible);
  const size_t at = ascii.find(' ', 200 + 5000);
  ascii.replace(at + 1, ascii.find(' ', at + 1) - at - 1, "nan");
  dir.Write("Zel0505.dat", ascii);
  dir.Write("Zel1414.dat", AsciiTable(Reproducible) + "12.5\n");
  TBL t;
  testing::internal::CaptureStderr();
  t.Bind(species, potentials);
    t.LoadAll();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("# Found ... " + dir.File("Zel0505.dat") + " holding a value that is not a number"),
            std::string::npos) << err;
  EXPECT_NE(err.find("# Found ... " + dir.File("Zel1414.dat") + " with more than 15120 values: not used"),
            std::string::npos) << err;
  EXPECT_EQ(t.tables[0][0], nullptr);
  EXPECT_EQ(t.tables[1][1], nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.File("Zel0505.lit")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("Zel1414.lit")));
}

// The binary form is a cache: a tables folder that cannot be written (read
// only, here for an unprivileged user, since root ignores permissions) still
// serves its ASCII tables, and the run goes on.
TEST_F(TableTest, ReadOnlyFolderWithAsciiTablesOnlyServesThem) {
  dir.Write("Zel0505.dat", AsciiTable(Reproducible));
  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0555));
  auto loadUnprivileged = [&] {
    if (!test::BecomeUnprivileged(dir)) std::exit(2);
    TBL t;
    t.Bind(species, potentials);
    t.LoadAll();
    std::fprintf(stderr, "loaded %d\n", t.tables[0][0] != nullptr);
    std::exit(t.tables[0][0] != nullptr && !std::filesystem::exists(dir.File("Zel0505.lit")) ? 0 : 1);
  };
  EXPECT_EXIT(loadUnprivileged(), testing::ExitedWithCode(0),
      "# The binary copy .*/Zel0505.lit can't be written \\(Permission denied\\): the table read from its "
      "ASCII form is used.*\nloaded 1");
  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0700));
}

// A folder variable without its final slash names the folder, not a prefix of
// file names beside it ("TablesZel0505.dat").
TEST(TableFolders, VariablesWithoutTheFinalSlashNameTheFolder) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.File("T"));
  dir.Write("T/Zel0505.dat", AsciiTable(Reproducible));
  setenv("TABLES3DDIR", dir.File("T").c_str(), 1);
  EXPECT_EQ(std::string(TablesDirectory()), dir.File("T/"));
  EXPECT_EQ(std::string(ScreeningDirectory()), dir.File("T/"));
  setenv("EDTDIR", dir.File("E").c_str(), 1);
  EXPECT_EQ(std::string(DensityTablesDirectory()), dir.File("E/"));
  unsetenv("EDTDIR");
  species.Clear();
  species.Add(Species("B", 10.811, 5, 1480.0));
  {
    TBL t;
    testing::internal::CaptureStderr();
    t.Bind(species, potentials);
    t.LoadAll();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(t.tables[0][0], nullptr);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.File("T/Zel0505.lit")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("TZel0505.lit")));
  setenv("TABLES3DDIR", dir.File("T/").c_str(), 1);
  EXPECT_EQ(std::string(TablesDirectory()), dir.File("T/"));  // a slash is not doubled
  setenv("TABLES3DDIR", "", 1);
  EXPECT_EQ(std::string(TablesDirectory()), "");  // the current folder
  unsetenv("TABLES3DDIR");
  species.Clear();
}

TEST_F(TableTest, UnwritableBinaryTableEndsTheRun) {
  dir.Write("Zel0505.dat", AsciiTable(Reproducible));
  TBL t;
  testing::internal::CaptureStderr();
  ASSERT_EQ(t.LoadASCII(0, 0, "Zel0505.dat"), 1);
  testing::internal::GetCapturedStderr();
  setenv("TABLES3DDIR", (dir.Path() + "/missing/").c_str(), 1);
  EXPECT_EXIT(t.SaveBinary(0, 0, "Zel0505.dat"), testing::ExitedWithCode(301 & 0xFF), "# Error: TBL::SaveBinary\n");
}

// The first lookup of a pair without a table generates it. Its recoil energies
// agree with the scattering integral, and energy is conserved from 100 eV on.
TEST_F(TableTest, MissingTableIsGeneratedOnFirstUseAndObeysThePhysics) {
  TBL t;
  t.Bind(species, potentials);
  testing::internal::CaptureStderr();
  const NuclearCollision c = t.Lookup(1, 2, 1000.0, 0.5);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("# Generating nuclear stopping table Zel0514.dat\n# Z1 = 5,Z2 = 14,W1 = 10.811,W2 = 28.086\n",
                      0), 0u) << err.substr(0, 200);
  EXPECT_NE(err.find("W2 = 28.086\n# Nuclear table Zel0514.dat: 100% in "), std::string::npos) << err.substr(0, 300);
  EXPECT_EQ(err.find('\b'), std::string::npos);
  EXPECT_NE(err.find("# Found ... " + dir.Path() + "/Zel0514.dat\n"), std::string::npos);
  EXPECT_GT(c.T, 0.0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("Zel0514.lit")));  // made by the next start-up

  // The file, read independently.
  std::istringstream in(test::ReadFile(dir.File("Zel0514.dat")).substr(200));
  std::vector<double> v(kTableSize);
  for (double& x : v) ASSERT_TRUE(in >> x);
  const test::ScreenedCoulomb pair{5, 14, 10.811, 28.086};
  double worstEnergy = 0.0, worstRecoil = 0.0, lowEnergy = 0.0;
  for (int e = 0; e < kTableEnergies; ++e) {
    const double E = kEnergyGrid[e];
    for (int j = 0; j < kTableImpacts; ++j) {
      const double* entry = &v[e * kTableRow + j * kTableValues];
      const double balance = std::abs(entry[3] + entry[4] - E) / E;
      if (E < 100.0) {
        lowEnergy = std::max(lowEnergy, balance);
        continue;
      }
      worstEnergy = std::max(worstEnergy, balance);
      EXPECT_LT(balance, 0.005) << "E=" << E << " p=" << kImpactGrid[j];
      if (E > 1e6 || kImpactGrid[j] < 0.01) continue;
      const double recoil = std::abs(entry[4] - pair.RecoilEnergy(E, kImpactGrid[j])) / pair.HeadOnMaximum(E);
      worstRecoil = std::max(worstRecoil, recoil);
      EXPECT_LT(recoil, 0.01) << "E=" << E << " p=" << kImpactGrid[j];
    }
  }
  // Below 100 eV the potential energy at the 3 angstrom start adds a few percent.
  EXPECT_LT(lowEnergy, 0.05);
  RecordProperty("energy_balance", std::to_string(worstEnergy));
  RecordProperty("recoil_deviation", std::to_string(worstRecoil));
  RecordProperty("low_energy_balance", std::to_string(lowEnergy));
}

}  // namespace
}  // namespace morvex
