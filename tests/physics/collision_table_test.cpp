#include "physics/collision_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "physics/scattering_integral.h"
#include "support/test_support.h"

namespace morvex {
namespace {

// The generator the tests share (large: kept off the stack).
TC tc;

using test::ScreenedCoulomb;

TEST(ScatteringIntegral, BareCoulombGivesRutherford) {
  const ScreenedCoulomb pair{5, 14, 10.811, 28.086, true};
  for (double E : {100.0, 1e4, 1e6}) {
    for (double p : {0.001, 0.01, 0.3, 2.0}) {
      const double b0 = pair.K() / (E * pair.M2 / (pair.M1 + pair.M2));
      const double s2 = 1.0 / (1.0 + std::pow(2.0 * p / b0, 2));  // sin^2(theta/2)
      EXPECT_NEAR(pair.RecoilEnergy(E, p), pair.HeadOnMaximum(E) * s2, 1e-6 * pair.HeadOnMaximum(E));
    }
  }
}

// Recoil energies of integrated trajectories against the scattering integral of
// the same potential, within 1 % of the head-on maximum, from 100 eV to 1 MeV
// and p from 0.01 angstrom on (every third energy of the grid here; the table
// test covers every energy of one pair).
TEST(CollisionTable, RecoilEnergyMatchesTheScatteringIntegral) {
  const ScreenedCoulomb pairs[] = {{5, 14, 10.811, 28.086}, {14, 14, 28.086, 28.086}, {33, 14, 74.9216, 28.086}};
  for (const ScreenedCoulomb& pair : pairs) {
    tc.Init(pair.Z1, pair.Z2, pair.M1, pair.M2, UNIVERSAL, 1);
    double worst = 0.0;
    for (int e = 12; e <= 60; e += 3) {
      const double E = kEnergyGrid[e];
      for (int j = 3; j < kTableImpacts; ++j) {
        float out[kTableValues];
        tc.Trajectory(E, kImpactGrid[j], out);
        const double deviation = std::abs(out[4] - pair.RecoilEnergy(E, kImpactGrid[j])) / pair.HeadOnMaximum(E);
        worst = std::max(worst, deviation);
        EXPECT_LT(deviation, 0.01) << pair.Z1 << "->" << pair.Z2 << " E=" << E << " p=" << kImpactGrid[j];
      }
    }
    RecordProperty("worst_" + std::to_string(int(pair.Z1)), std::to_string(worst));
  }
}

// Energy is conserved up to the potential energy at the 3 angstrom start
// (the force is cut beyond 4.99 angstrom), which the kinetic start ignores.
TEST(CollisionTable, EnergyExcessIsThePotentialAtTheStart) {
  const ScreenedCoulomb pair{14, 14, 28.086, 28.086};
  tc.Init(pair.Z1, pair.Z2, pair.M1, pair.M2, UNIVERSAL, 1);
  for (double E : {10.0, 100.0, 1e4}) {
    for (double p : {0.0005, 0.5, 2.0}) {
      float out[kTableValues];
      tc.Trajectory(E, p, out);
      const double start = std::sqrt(9.0 + p * p);
      const double expected = E + pair.V(start) - pair.V(4.99);
      EXPECT_NEAR(out[3] + out[4], expected, 2e-4 * E) << "E=" << E << " p=" << p;
    }
  }
}

TEST(CollisionTable, HeadOnEqualMassesStopTheProjectile) {
  tc.Init(14, 14, 28.086, 28.086, UNIVERSAL, 1);
  float out[kTableValues];
  tc.Trajectory(1000.0, 0.0005, out);
  EXPECT_NEAR(out[4], 1000.0, 1.0);
  EXPECT_NEAR(out[3], 0.0, 0.01);
  EXPECT_NEAR(out[2], 1.0, 1e-5);  // the recoil leaves along the beam
}

TEST(CollisionTable, BeyondTheForceRangeNothingHappens) {
  tc.Init(5, 14, 10.811, 28.086, UNIVERSAL, 1);
  float out[kTableValues];
  tc.Trajectory(1e6, 5.0, out);
  EXPECT_EQ(out[0], 0.0f);  // no deflection: x1 is exactly 0
  EXPECT_EQ(out[4], 0.0f);
  EXPECT_FLOAT_EQ(out[3], 1e6f);
  EXPECT_EQ(out[5], 0.0f);
  EXPECT_EQ(out[6], 0.0f);
}

// The asymptotes: a grazing collision happens about where the projectile
// passes the target atom (x1 near 0, x2 near 0), a hard one before it (x1 < 0).
TEST(CollisionTable, AsymptotesLocateTheCollision) {
  tc.Init(14, 14, 28.086, 28.086, UNIVERSAL, 1);
  float hard[kTableValues], soft[kTableValues];
  tc.Trajectory(100.0, 0.1, hard);
  tc.Trajectory(1e5, 1.0, soft);
  EXPECT_LT(hard[0], -0.05);
  EXPECT_NEAR(soft[0], 0.0, 0.05);
  EXPECT_NEAR(soft[1], 0.0, 0.05);
  // A distant recoil leaves nearly sideways, a head-on one nearly forwards.
  EXPECT_LT(std::abs(soft[2]), 0.1);
  EXPECT_GT(hard[2], 0.9);
}

TEST(CollisionTable, AsciiTableHasItsHeaderAndLayout) {
  test::TempDir dir;
  tc.Init(5, 14, 10.811, 28.086, UNIVERSAL, 2);
  tc.ComputeRow(1);  // row 0 keeps its initial 1.0
  const std::string path = dir.File("Zel0514.dat");
  tc.SAVE_ASCII(path.c_str(), 2);
  const std::string text = test::ReadFile(path);
  ASSERT_EQ(text.size(), 200u + 2 * 30 * (7 * 15 + 6 + 1));
  EXPECT_EQ(text.substr(0, 16), "nE=72,nS=30,nV=7");
  EXPECT_EQ(text[16], '\0');
  EXPECT_EQ(text.find_first_not_of('%', 17), 199u);
  EXPECT_EQ(text[199], '\n');
  EXPECT_EQ(text.substr(200, 16), "       1.000000 ");
  std::istringstream rows(text.substr(200));
  double v[7];
  for (int line = 0; line < 60; ++line) {
    for (double& x : v) rows >> x;
    if (line < 30) continue;
    const float* entry = tc.Table() + kTableRow + (line - 30) * kTableValues;
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(v[k], entry[k], 5e-7 + 1e-7 * std::abs(entry[k]));
  }
  // Written under a temporary name and renamed: nothing else is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(CollisionTableDeathTest, UnwritableTableEndsTheRun) {
  tc.Init(5, 14, 10.811, 28.086, UNIVERSAL, 1);
  EXPECT_EXIT(tc.SAVE_ASCII("/nonexistent-folder/Zel0514.dat", 1), testing::ExitedWithCode(300 & 0xFF),
              "# Error: TC::SAVE_ASCII, Can't open file /nonexistent-folder/Zel0514.dat");
}

// A trajectory whose state is no longer finite (a force that overflows) ends
// with a consistency message: the screening table is never indexed with an
// infinite or NaN separation turned into an integer.
TEST(CollisionTableDeathTest, NonFiniteTrajectoryNeverLeavesTheScreeningTable) {
  tc.Init(5, 14, 10.811, 28.086, UNIVERSAL, 1);
  for (double& phi : tc.screening.phi) phi = 1e300;
  float out[kTableValues];
  EXPECT_EXIT(tc.Trajectory(1000.0, 0.5, out), testing::ExitedWithCode(303 & 0xFF),
              "# Error: consistency condition \"finite separation\" failed in collision_table.cpp");
}

// Rows write no progress of their own (backspaced lines of every row filled
// logs with thousands of characters on one line): the table's maker writes one.
TEST(CollisionTable, RowWritesNoProgress) {
  tc.Init(14, 14, 28.086, 28.086, UNIVERSAL, 72);
  testing::internal::CaptureStderr();
  tc.ComputeRow(71);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace morvex
