// The engine's invariants on the program's own physics: the nuclear tables
// integrated for B, Si and As on silicon, the friction tables of the local
// inelastic loss, the non-local stopping tables, and the path loss through a
// density table of the silicon cell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/engine_physics.h"
#include "engine/step_invariants.h"
#include "physics/electronic_straggling.h"
#include "physics/inel.h"
#include "physics/path_loss.h"
#include "physics/stopping.h"
#include "simulation/simulation.h"
#include "target/edt3d.h"

namespace morvex::test {
namespace {

constexpr int kCollisionSteps = 100000;
constexpr int kFlightSteps = 100000;

// Mean valence density of silicon (electrons per A^3) and the relative
// swing of the table about it, from the bonds to the open channels.
constexpr double kValenceDensity = 0.2;
constexpr double kSwing = 0.8;
constexpr int kGrid = 8;

class RealPhysicsTest : public InvariantTest {
 protected:
  RealPhysicsTest() : InvariantTest(tablePhysics) {}

  void SetUp() override {
    InvariantTest::SetUp();
    arsenicShare = 0.0;  // silicon partners only: three nuclear tables
    setenv("TABLES3DDIR", (tables.Path() + "/").c_str(), 1);
    stp.SetModels(ElectronicModels{2, 1});
    stopping = LayerStopping{&stp, 0, OneElectronRadius(kValenceDensity)};
    scattering.nuclear.Bind(species, potentials);

    // Smooth and periodic over the cell, positive everywhere.
    density.Init(5.431, 5.431, 5.431, kGrid, kGrid, kGrid);
    const double w = 2.0 * std::numbers::pi / kGrid;
    for (int i = 0; i < kGrid; ++i)
      for (int j = 0; j < kGrid; ++j)
        for (int k = 0; k < kGrid; ++k)
          density.Set(i, j, k, kValenceDensity * (1.0 + kSwing * std::cos(w * i) * std::cos(w * j) * std::cos(w * k)));
  }

  STP stp;
  Inel friction;
  SpecificPotentials potentials;
  LayerStopping stopping;
  TablePhysics tablePhysics{friction, stopping, nearAtoms};

  void TearDown() override {
    stp.FreeTables();
    unsetenv("TABLES3DDIR");
    InvariantTest::TearDown();
  }

  // Makes the tables the steps read, quietly, so that the steps time the engine.
  void MakeTables(bool nuclear) {
    testing::internal::CaptureStderr();
    for (int i : {kBoron, kSilicon, kArsenic}) {
      const double Z = SpeciesOf(species, i).Z;
      stp.Table(static_cast<int>(Z), 0, stopping.rs0);
      if (!nuclear) continue;
      friction.Table(Z, 14.0);
      scattering.nuclear.GenerateTable(i, kSilicon);
    }
    testing::internal::GetCapturedStderr();
  }

  TempDir tables;
  EDT density;
};

TEST_F(RealPhysicsTest, CollisionStepsConserveEnergyAndKeepTheStates) {
  MakeTables(true);
  const CollisionCounts c = RunCollisionSteps(kCollisionSteps, 4242, &density);
  EXPECT_EQ(c.violations, 0);
  EXPECT_GE(c.collisions, kCollisionSteps * 9 / 10);
  EXPECT_GT(c.recoils, 1000);
  EXPECT_GT(c.stopped, 100);
  EXPECT_GT(c.excluded, 100);
  EXPECT_GT(c.charged, c.collisions * 9 / 10);  // the electrons take their share
  // Only the pairs the steps use were made.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      EXPECT_EQ(scattering.nuclear.tables[i - 1][j - 1] != nullptr, j == kSilicon) << i << " on " << j;
}

TEST_F(RealPhysicsTest, StraggledCollisionStepsStillConserveEnergy) {
  // The electrons' share is drawn once per step and charged as drawn.
  ElectronicStraggling straggling;
  RanmarState rng;
  Seed(rng, 11, 22);
  tablePhysics.SetStraggling({&straggling, &rng});
  MakeTables(true);
  const CollisionCounts c = RunCollisionSteps(kCollisionSteps / 10, 4243, &density);
  EXPECT_EQ(c.violations, 0);
  EXPECT_GT(c.charged, c.collisions * 9 / 10);
}

TEST_F(RealPhysicsTest, FlightStepsLoseWhatFlightLossReturnsAndKeepTheStates) {
  MakeTables(false);
  const FlightCounts c = RunFlightSteps(kFlightSteps, 7777, &density);
  EXPECT_EQ(c.violations, 0);
  for (int s : {BACK_SCATTERED, SPUTTERED, IMPLANTED_ION, INTERSTITIAL, OUTSIDE_ION, OUTSIDE_ATOM}) {
    EXPECT_GT(c.exits[s], 10) << StateName[s];
  }
}

}  // namespace
}  // namespace morvex::test
