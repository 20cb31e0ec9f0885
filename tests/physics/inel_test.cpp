#include "physics/inel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "core/atom.h"
#include "support/test_support.h"

namespace morvex {
namespace {

class InelTest : public testing::Test {
 protected:
  void SetUp() override { setenv("TABLES3DDIR", (dir.Path() + "/").c_str(), 1); }
  void TearDown() override { unsetenv("TABLES3DDIR"); }

  test::TempDir dir;
  std::unique_ptr<Inel> inel = std::make_unique<Inel>();
  List<Species> species;
};

double Universal(double x) {
  return 0.18179 * std::exp(-3.2 * x) + 0.50986 * std::exp(-0.9423 * x) + 0.28018 * std::exp(-0.4029 * x) +
         0.02817 * std::exp(-0.2016 * x);
}

// Integral of phi(x)^2 / x from x0 to 30 by Simpson's rule on a fine grid.
double ReducedIntegral(double x0) {
  if (x0 >= 30.0) return 1e-10;
  const int n = 20000;
  const double h = (30.0 - x0) / n;
  auto f = [](double x) { return Universal(x) * Universal(x) / x; };
  double sum = f(x0) + f(30.0);
  for (int i = 1; i < n; ++i) sum += f(x0 + i * h) * (i % 2 ? 4.0 : 2.0);
  return sum * h / 3.0;
}

struct Pair { double zh, zl; };

// x0 of both atoms of the pair at distance R: the division surface splits R as (Zl/Zh)^(1/6) : 1.
void StartPoints(const Pair& p, double R, double& xh, double& xl) {
  const double f = 1.0 / (std::pow(p.zl / p.zh, 1.0 / 6.0) + 1.0);
  const double reduced = 1.0 / (0.8853 * 0.52917721);  // 1 / (Thomas-Fermi length per Z^(-1/3)), 1/angstrom
  xh = std::cbrt(p.zh) * f * R * reduced;
  xl = std::cbrt(p.zl) * (1.0 - f) * R * reduced;
}

TEST_F(InelTest, FrictionFollowsTheScreeningIntegralOfBothAtoms) {
  const double scale = 7.549079e-15;
  for (Pair p : {Pair{14, 5}, Pair{14, 14}, Pair{33, 14}, Pair{15, 1}, Pair{79, 14}, Pair{92, 92}})
    for (double R : {0.3, 0.8, 1.5, 2.5, 4.0}) {
      double xh, xl;
      StartPoints(p, R, xh, xl);
      const double expected = (p.zh * p.zh * ReducedIntegral(xh) + p.zl * p.zl * ReducedIntegral(xl)) * scale;
      // The table sums in steps of 0.02 from x0: allow its first-order error h f(x0), twice over.
      auto f0 = [](double x) { return x < 30.0 ? Universal(x) * Universal(x) / x : 0.0; };
      const double stepError = 0.02 * (p.zh * p.zh * f0(xh) + p.zl * p.zl * f0(xl)) * scale;
      const double tolerance = 2.0 * stepError + 0.01 * expected;
      EXPECT_NEAR(inel->Friction(R, p.zh, p.zl), expected, tolerance) << p.zh << " " << p.zl << " " << R;
      EXPECT_NEAR(inel->FFF(R, p.zh, p.zl), expected, tolerance + 0.02 * expected) << p.zh << " " << p.zl << " " << R;
    }
}

TEST_F(InelTest, PairOrderSharesOneTableAndOneFile) {
  for (double R : {0.1, 0.77, 3.0, 9.5}) EXPECT_EQ(inel->FFF(R, 14.0, 5.0), inel->FFF(R, 5.0, 14.0));
  EXPECT_EQ(inel->Table(5.0, 14.0), inel->Table(14.0, 5.0));
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    ++files;
    EXPECT_EQ(e.path().filename(), "InelLocal_05_14.dat");
  }
  EXPECT_EQ(files, 1);
  const std::string bytes = test::ReadFile(dir.Path() + "/InelLocal_05_14.dat");
  ASSERT_EQ(bytes.size(), 8000u);
  std::vector<double> t(1000);
  std::memcpy(t.data(), bytes.data(), 8000);
  // Entry i is F at R = 0.001 + 0.015 i.
  for (int i : {0, 1, 333, 999}) EXPECT_DOUBLE_EQ(t[i], inel->Friction(0.001 + 0.015 * i, 14, 5)) << i;
  // A second process reads the file.
  Inel other;
  testing::internal::CaptureStderr();
  EXPECT_EQ(other.FFF(2.0, 5, 14), inel->FFF(2.0, 5, 14));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("# Reading " + dir.Path() + "/InelLocal_05_14.dat"),
            std::string::npos);
}

TEST_F(InelTest, LargeDistancesReachTheEmptyIntegralLimitFromTheFormula) {
  const double limit = 1e-10 * (14.0 * 14.0 + 5.0 * 5.0) * 7.549079e-15;
  // Both start points lie beyond x = 30 from about 18 A on for boron in silicon.
  for (double R : {18.5, 40.0}) EXPECT_DOUBLE_EQ(inel->FFF(R, 14, 5), limit) << R;
  // From the last table interval on the formula is used, below it the table.
  for (double R : {14.986, 16.0}) EXPECT_EQ(inel->FFF(R, 14, 5), inel->Friction(R, 14, 5)) << R;
  EXPECT_NEAR(inel->FFF(14.9, 14, 5), inel->Friction(14.9, 14, 5), 0.05 * inel->Friction(14.9, 14, 5));
  EXPECT_NE(inel->FFF(14.9, 14, 5), inel->Friction(14.9, 14, 5));
  // A direct value for one pair is not spoiled by the screening of another.
  const double h = inel->Friction(12.0, 1, 1);
  inel->FFF(1.0, 33, 14);
  EXPECT_EQ(inel->Friction(12.0, 1, 1), h);
}

TEST_F(InelTest, LocalLossVelocityLawAndSampling) {
  // A partner at rest at the origin; the atom passes at 0.5 A, 2 A in and 2 A out.
  const Vector P0(-2.0, 0.5, 0.0), d(1.0, 0.0, 0.0), O2 = NullVector;
  const double L = 2.0, s = L / 6.0;
  auto loss = [&](double M, double E) { return LocalLoss(*inel, MovingPath{5, M, P0, d, E, E, L}, PartnerPath{14, O2, O2, NullVector}, d); };
  // Friction at the twelve points P0 + n s d, n = 0..11 (the outgoing path continues along d).
  double sumX = 0.0;
  for (int n = 0; n < 12; ++n) sumX += inel->FFF((P0 + d * (n * s)).Norm(), 5, 14);
  // Slow: the loss is friction times velocity.
  const double M = 10.8, E = 10.0;
  const double v = std::sqrt(E * 4.0028650643040303e-05 / M) * 2187690.0;
  EXPECT_NEAR(loss(M, E), s * 1e-10 * sumX * v * 6.241506363094028e+18, 1e-6 * loss(M, E));
  // Four times the energy: twice the loss when slow, half the loss when fast.
  EXPECT_NEAR(loss(M, 4 * E) / loss(M, E), 2.0, 1e-6);
  EXPECT_NEAR(loss(0.01, 4e6) / loss(0.01, 1e6), 0.5, 1e-6);
  EXPECT_EQ(LocalLoss(*inel, MovingPath{5, M, P0, d, E, E, 0.0}, PartnerPath{14, O2, O2, NullVector}, d), 0.0);
}

// Between the two laws (Y near 0.7) with the energy falling along the incoming
// path, the loss is the rate X (c + w (v - c)), w = 2 e / (1 + e^2),
// e = exp(-2.0408 Y^2), summed point by point: the same to rounding.
TEST_F(InelTest, LocalLossBetweenTheLawsAsThePointByPointRate) {
  const Vector P0(-1.0, 0.4, 0.0), d(1.0, 0.0, 0.0), O2 = NullVector;
  const double L = 2.0, s = L / 6.0, M = 10.8, Z1 = 5, Z2 = 14;
  auto rate = [](double X, double E, double M) {
    const double Y = std::sqrt(E * 4.0028650643040303e-05 / M), v = Y * 2187690.0, c = 0.7 / v;
    const double e = std::exp(-2.0408163265306127 * Y * Y), w = 2.0 * e / (1.0 + e * e);
    return X * (c + w * (v - c));
  };
  for (const auto& [E0, E1] : {std::pair{200e3, 120e3}, std::pair{150e3, 150e3}, std::pair{60e3, 90e3}}) {
    double expected = 0.0;
    for (int n = 0; n < 6; ++n) {
      expected += rate(inel->FFF((P0 + d * (n * s)).Norm(), Z1, Z2), E0 + n * (E1 - E0) / 6.0, M);
      expected += rate(inel->FFF((P0 + d * (L + n * s)).Norm(), Z1, Z2), E0, M);
    }
    expected *= s * 1e-10 * 6.241506363094028e+18;
    EXPECT_NEAR(LocalLoss(*inel, MovingPath{Z1, M, P0, d, E0, E1, L}, PartnerPath{Z2, O2, O2, NullVector}, d),
                expected, 1e-12 * expected)
        << E0 << " " << E1;
  }
}

TEST_F(InelTest, LocalLossFollowsAMovingPartnerAndTheEnergyAlongTheIncomingPath) {
  // Head-on: the partner moves off along the path, always 1 A ahead; out, both go the same way.
  const Vector d(1.0, 0.0, 0.0);
  const double L = 3.0, M = 30.97;
  const Vector P0 = NullVector, O2(1.0, 0.0, 0.0), A2(4.0, 0.0, 0.0);
  const double X = inel->FFF(1.0, 15, 14);
  // Slow, so the rate is X v; the incoming energies fall from E0 to E1 in six equal steps.
  const double E0 = 40.0, E1 = 10.0;
  auto v = [&](double E) { return std::sqrt(E * 4.0028650643040303e-05 / M) * 2187690.0; };
  double expected = 6.0 * X * v(E0);
  for (int n = 0; n < 6; ++n) expected += X * v(E0 + n * (E1 - E0) / 6.0);
  expected *= (L / 6.0) * 1e-10 * 6.241506363094028e+18;
  EXPECT_NEAR(LocalLoss(*inel, MovingPath{15, M, P0, d, E0, E1, L}, PartnerPath{14, O2, A2, Vector(7.0, 0.0, 0.0)}, d), expected,
              1e-6 * expected);
}

TEST_F(InelTest, UnwritableTableFolderEndsTheRun) {
  setenv("TABLES3DDIR", (dir.Path() + "/missing/").c_str(), 1);
  EXPECT_EXIT(inel->FFF(1.0, 5, 14), testing::ExitedWithCode(301 & 0xFF),
              "# Error: Inel::FFF, Can't write in .*/missing/InelLocal_05_14.dat");
}

// Every element to uranium has its table (its values against the integral are
// checked above): for the heaviest pairs the whole table is made, written,
// finite and positive, and over the first 4 A, where the losses come from,
// the friction falls with the distance as both integrals start further out.
TEST_F(InelTest, HeavyPairsHaveWholeFiniteTables) {
  for (Pair p : {Pair{79, 14}, Pair{92, 92}, Pair{92, 1}}) {
    const double* t = inel->Table(p.zl, p.zh);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < Inel::kEntries; ++i) {
      ASSERT_TRUE(std::isfinite(t[i]) && t[i] > 0.0) << p.zh << " " << p.zl << " entry " << i << ": " << t[i];
      if (i > 0 && 0.001 + 0.015 * i < 4.0) {
        ASSERT_LT(t[i], t[i - 1]) << p.zh << " " << p.zl << " entry " << i;
      }
    }
    EXPECT_EQ(std::filesystem::file_size(Inel::FileName(static_cast<int>(p.zl), static_cast<int>(p.zh))), 8000u);
  }
  EXPECT_EQ(std::filesystem::path(Inel::FileName(14, 79)).filename(), "InelLocal_14_79.dat");
}

TEST_F(InelTest, SpeciesBeyondTheFrictionTablesAreRefusedAtStartUp) {
  species.Clear();
  species.Add(Species("H", 1.008, 1, 0.0));
  species.Add(Species("Au", 196.97, 79, 165.0));
  species.Add(Species("U", 238.03, 92, 207.0));
  CheckFrictionSpecies(species);
  species.Add(Species("Np", 237.0, 93, 200.0));
  EXPECT_EXIT(CheckFrictionSpecies(species), testing::ExitedWithCode(504 & 0xFF),
              "# Error: Inel, the species Np has atomic number 93, beyond the local inelastic loss tables "
              "\\(atomic numbers 1 to 92\\)");
  species.Clear();
}

}  // namespace
}  // namespace morvex
