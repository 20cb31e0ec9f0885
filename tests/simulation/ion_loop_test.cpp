// The per-ion loop on whole ions: launch, energy spread, molecular ions,
// levels of simulation, splitting with its weights, the depth limit.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "output/hist.h"
#include "simulation/ion_run_fixture.h"

namespace morvex::test {
namespace {

constexpr double kTolerance = 1e-12;

TEST(BeamDirection, TiltAndTwistInTheCrystalFrame) {
  CrystalFrame f;
  const Vector d = BeamFromAngles(f, 7.0, 0.0);
  EXPECT_NEAR(d.x, std::cos(7.0 * M_PI / 180.0), 1e-9);
  EXPECT_NEAR(d.y, 0.0, 1e-12);
  EXPECT_NEAR(d.z, std::sin(7.0 * M_PI / 180.0), 1e-9);
  // A twist of 90 degrees turns the tilt towards Y; the frame's axes are used.
  f.X = {0, 0, 1};
  f.Y = {1, 0, 0};
  f.Z = {0, 1, 0};
  const Vector t = BeamFromAngles(f, 30.0, 90.0);
  EXPECT_NEAR(t.x, 0.5, 1e-9);
  EXPECT_NEAR(t.y, 0.0, 1e-9);
  EXPECT_NEAR(t.z, std::cos(30.0 * M_PI / 180.0), 1e-9);
}

using IonLoop = IonRun;

// With a depth limit in front of the surface every atom is abandoned at its
// first step, so the records show the launch itself.
TEST_F(IonLoop, MolecularIonSharesTheEnergyByMassAndMovesItsLastSpeciesFirst) {
  Start(std::string(kSiliconTarget) +
        "Projectiles 1 3 3 0\nENERGY 4900\nRandomize 0\nPOS -1 2 2\nDivergence 0\nMaxDepth -10\n"
        "NumberOfImplants 4\nDose 1e14\n");
  const std::vector<Atom> r = Records(2);
  ASSERT_EQ(r.size(), 6u);
  const double total = 11.009 + 2 * 74.92;
  const double W = 1e14 * 100.0 / (4 * 1e16);
  for (int ion = 0; ion < 2; ++ion) {
    const int expected[3] = {3, 3, 1};
    for (int i = 0; i < 3; ++i) {
      const Atom& a = r[3 * ion + i];
      EXPECT_EQ(a.Element, expected[i]);
      EXPECT_EQ(a.State, ION_NOT_FOLLOWED);
      EXPECT_EQ(a.Abs, Vector(-1, 2, 2));
      EXPECT_NEAR(a.Weight, W, kTolerance);
      const double mass = expected[i] == 1 ? 11.009 : 74.92;
      EXPECT_NEAR(a.Energy, 4900.0 * mass / total, 1e-9);
    }
  }
}

TEST_F(IonLoop, RandomEntryPointsOneUnitBeforeTheWindow) {
  Start(std::string(kSiliconTarget) + "ENERGY 1000\nTha 7\nPhi 22\nDivergence 0\nMaxDepth -10\nWinA 20\nWinB 10\n");
  const Vector d = sim->launch().beamDirection.Normalized();
  Sample y, z;
  for (const Atom& a : Records(400)) {
    // Back on the surface plane, in the laboratory axes.
    const Vector window = FrameComponents(sim->model.frame, a.Abs + d);
    EXPECT_NEAR(window.x, 0.0, 1e-9);
    EXPECT_GE(window.y, 0.0);
    EXPECT_LT(window.y, 10.0);
    EXPECT_GE(window.z, 0.0);
    EXPECT_LT(window.z, 20.0);
    y.Add(window.y);
    z.Add(window.z);
  }
  // Uniform over the window: means 5 and 10, standard errors 10/sqrt(12 n) and 20/sqrt(12 n).
  EXPECT_NEAR(y.Mean(), 5.0, 4 * 10.0 / std::sqrt(12.0 * 400));
  EXPECT_NEAR(z.Mean(), 10.0, 4 * 20.0 / std::sqrt(12.0 * 400));
}

TEST_F(IonLoop, FlatEnergySpreadStaysWithinHalfASigma) {
  Start(std::string(kSiliconTarget) + "ENERGY 1000\nEnergySpread 1\nEnergySigma 100\nMaxDepth -10\n");
  Sample e;
  for (const Atom& a : Records(2000)) {
    EXPECT_GE(a.Energy, 950.0);
    EXPECT_LT(a.Energy, 1050.0);
    e.Add(a.Energy);
  }
  EXPECT_NEAR(e.Mean(), 1000.0, 4 * 100.0 / std::sqrt(12.0 * 2000));
  EXPECT_NEAR(e.Sd(), 100.0 / std::sqrt(12.0), 0.05 * 100.0 / std::sqrt(12.0));
}

TEST_F(IonLoop, GaussianSpreadTakesItsSigmaFromThePercentage) {
  Start(std::string(kSiliconTarget) + "ENERGY 2000\nEnergySpread 2\nEnergyPercentage 5\nMaxDepth -10\n");
  Sample e;
  for (const Atom& a : Records(4000)) e.Add(a.Energy);
  EXPECT_NEAR(e.Mean(), 2000.0, 4 * 100.0 / std::sqrt(4000.0));
  // The standard error of a Gaussian sample's deviation is sigma / sqrt(2 n).
  EXPECT_NEAR(e.Sd(), 100.0, 4 * 100.0 / std::sqrt(2.0 * 4000));
}

// Ions only: every record is an ion record; with cascades the recoils follow
// the ion's branches in the batch.
TEST_F(IonLoop, LevelOneKeepsOnlyIonsAndLevelTwoAddsTheRecoils) {
  Start(std::string(kSiliconTarget) + "ENERGY 2000\nLevelOfSimulation 1\n");
  for (const Atom& a : Records(30)) EXPECT_TRUE(IsIon(a)) << StateName[a.State];
}

TEST_F(IonLoop, LevelTwoRecordsRecoilsAfterTheIon) {
  Start(std::string(kSiliconTarget) + "ENERGY 2000\nLevelOfSimulation 2\n");
  int recoils = 0;
  Run(30, [&](const List<Atom>& batch) {
    bool recoilSeen = false;
    for (const Atom& a : batch) {
      if (IsIon(a)) {
        EXPECT_FALSE(recoilSeen) << "an ion record after a recoil";
      } else {
        recoilSeen = true;
        ++recoils;
        EXPECT_TRUE(a.State == INTERSTITIAL || a.State == SPUTTERED || a.State == NOT_FOLLOWED ||
                    a.State == OUTSIDE_ATOM)
            << StateName[a.State];
        EXPECT_EQ(a.Element, 2);
      }
    }
  });
  EXPECT_GT(recoils, 30);
}

// Every branch carries the launch weight halved once per split; the branches
// of one ion add up to its weight, and no branch is split beyond the zones.
TEST_F(IonLoop, SplitBranchesKeepTheWeightOfTheirIon) {
  Start(std::string(kSiliconTarget) +
        "ENERGY 3000\nRareEvent 2\nREThreshold 0\nREInterval 20\npE 0.3\npX 0.3\nNumberOfImplants 100\n");
  ASSERT_EQ(sim->tallies.hist[1].zones, 6);
  const double W = sim->launch().effectiveWeight;
  int splitIons = 0;
  std::map<int, int> byIndex;
  Run(100, [&](const List<Atom>& batch) {
    double sum = 0.0;
    int branches = 0;
    for (const Atom& a : batch) {
      ASSERT_TRUE(IsIon(a));
      sum += a.Weight;
      ++branches;
      EXPECT_LE(a.SplitIndex, 6);
      EXPECT_GE(a.SplitReturn, -6);
      // W / 2^(splits), exactly.
      const int splits = a.SplitIndex - a.SplitReturn;
      EXPECT_EQ(a.Weight, std::ldexp(W, -splits));
      ++byIndex[a.SplitIndex];
    }
    EXPECT_NEAR(sum, W, 1e-12 * W);
    if (branches > 1) ++splitIons;
  });
  EXPECT_GT(splitIons, 25);
  EXPECT_GT(byIndex.rbegin()->first, 3);
}

// Branches that pass the limit are abandoned one step beyond it; the others
// stop before it. About 0.110 branch per ion stops (0.110 +- 0.0032 over 200
// seeds of 100 ions); the run's count per ion must agree within three of its
// standard errors, which are large since the branches of a split ion go together.
TEST_F(IonLoop, DepthLimitAbandonsBranchesThatPassIt) {
  Start(std::string(kSiliconTarget) + "ENERGY 5000\nMaxDepth 200\nRareEvent 1\nREThreshold 0\nREInterval 10\n");
  int abandoned = 0;
  Sample stopped;  // branches stopped per ion
  Run(300, [&](const List<Atom>& batch) {
    double sum = 0.0;
    int stoppedHere = 0;
    for (const Atom& a : batch) {
      sum += a.Weight;
      if (a.State == ION_NOT_FOLLOWED) {
        ++abandoned;
        EXPECT_GT(Depth(a), 200.0);
        EXPECT_LT(Depth(a), 200.0 + 10.0);  // one step beyond at most
      } else if (a.State == IMPLANTED_ION) {
        ++stoppedHere;
        EXPECT_LE(Depth(a), 200.0 + 10.0);
      }
    }
    stopped.Add(stoppedHere);
    EXPECT_NEAR(sum, sim->launch().effectiveWeight, 1e-12);
  });
  EXPECT_GT(abandoned, 300);
  const double se = std::hypot(stopped.StandardError(), 0.0032);
  EXPECT_GT(stopped.Mean(), 3.0 * se);  // stopping before the limit does occur
  EXPECT_NEAR(stopped.Mean(), 0.110, 3.0 * se);
}

}  // namespace
}  // namespace morvex::test
