// The fluctuation of the electronic loss of a path, drawn by the physics of a
// step, against Bohr's variance with Lindhard and Scharff's low-velocity
// factor written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/engine_physics.h"
#include "physics/electronic_straggling.h"
#include "physics/inel.h"
#include "physics/stopping.h"
#include "support/test_support.h"
#include "target/edt3d.h"

namespace morvex {
namespace {

class ElectronicStragglingTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TABLES3DDIR", (dir.Path() + "/").c_str(), 1);
    stp.SetModels(ElectronicModels{2, 1});
    Seed(rng, 1802, 9373);
  }
  void TearDown() override {
    stp.FreeTables();
    unsetenv("TABLES3DDIR");
  }

  // A cell that holds the density rho (electrons per A^3) everywhere.
  static EDT Gas(double rho) {
    EDT gas;
    gas.Init(5.431, 5.431, 5.431, 4, 4, 4);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) gas.Set(i, j, k, rho);
    return gas;
  }

  // Bohr's variance per electron crossed, 4 pi e^4 (Z1 gamma)^2, times
  // (1.36 chi^1/2 - 0.016 chi^3/2) / 2 at chi = v^2 / Z2 (Bohr velocities),
  // the effective charge being the stopping model's own.
  double ExpectedVariancePerElectron(double v, double Z1) const {
    const double e2 = 14.399645;  // eV A
    const double charge2 = MeanDensityStopping(v, Z1, stopping.rs0, StoppingContext{1, stopping.rs0}) /
                           ProtonStopping(v, stopping.rs0);
    const double chi = v * v / stopping.meanZ2;
    const double factor = std::min(0.5 * (1.36 * std::sqrt(chi) - 0.016 * chi * std::sqrt(chi)), 1.0);
    return 4.0 * std::numbers::pi * e2 * e2 * charge2 * factor;
  }

  test::TempDir dir;
  STP stp;
  Inel friction;
  ElectronicStraggling straggling;
  RanmarState rng;
  LayerStopping stopping{&stp, 0, 1.85, 14.0};
  List<Vector> nearAtoms;
  TablePhysics physics{friction, stopping, nearAtoms};
};

TEST_F(ElectronicStragglingTest, LossOfEqualPathsHasThePathMeanAndBohrLindhardScharffVariance) {
  physics.SetStraggling({&straggling, &rng});
  struct Case {
    double Z1, M1, E, rho, L;  // amu, eV, electrons per A^3, angstrom
  };
  // Light and heavy ions, slow and fast, in a dense gas and a channel's thin one.
  const Case cases[] = {{5, 11.009, 15e3, 0.2, 2.7}, {5, 11.009, 15e3, 0.05, 2.7}, {33, 74.92, 15e3, 0.2, 2.0},
                        {1, 1.008, 20e3, 0.2, 5.0}, {15, 30.97, 200e3, 0.1, 3.0}};
  const int n = 40000;
  for (const Case& c : cases) {
    const EDT gas = Gas(c.rho);
    const MovingPath path{c.Z1, c.M1, Vector(1.0, 2.0, 3.0), Vector(0.0, 0.6, 0.8), c.E, c.E, c.L};
    const double mean = physics.PathLoss(&gas, path, 0.0);
    double sum = 0.0, sum2 = 0.0;
    for (int i = 0; i < n; ++i) {
      const double x = physics.Straggle(physics.PathLoss(&gas, path, 0.0), path);
      sum += x;
      sum2 += x * x;
    }
    const double m = sum / n, variance = (sum2 - n * m * m) / (n - 1);
    const double v = std::sqrt(c.E * 4.0028650643040303e-05 / c.M1);
    const double expected = c.rho * c.L * ExpectedVariancePerElectron(v, c.Z1);
    ASSERT_GT(expected, 0.0);
    // Gamma draws: the sample variance has a relative error sqrt((2 + 6 / k) / n), k = mean^2 / variance.
    const double k = mean * mean / expected;
    EXPECT_NEAR(m, mean, 4.0 * std::sqrt(expected / n)) << c.Z1 << " " << c.rho;
    EXPECT_NEAR(variance, expected, 4.0 * expected * std::sqrt((2.0 + 6.0 / k) / n)) << c.Z1 << " " << c.rho;
  }
}

TEST_F(ElectronicStragglingTest, WithoutStragglingEveryPathLosesItsMean) {
  const EDT gas = Gas(0.2);
  const MovingPath path{5.0, 11.009, Vector(1.0, 2.0, 3.0), Vector(0.0, 0.6, 0.8), 15e3, 15e3, 2.7};
  const double mean = physics.PathLoss(&gas, path, 0.0);
  ASSERT_GT(mean, 0.0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(physics.Straggle(physics.PathLoss(&gas, path, 0.0), path), mean);
}

TEST(LindhardScharff, RisesAsTheRootOfChiAndJoinsBohrAtHighVelocity) {
  // Published form: L(chi) / 2 = 0.68 chi^1/2 at small chi; Bohr's value once it reaches 1.
  EXPECT_NEAR(LindhardScharffFactor(1e-4), 0.68e-2, 1e-6);
  EXPECT_NEAR(LindhardScharffFactor(1.0), 0.672, 1e-12);
  EXPECT_EQ(LindhardScharffFactor(3.0), 1.0);
  EXPECT_EQ(LindhardScharffFactor(50.0), 1.0);
  EXPECT_EQ(LindhardScharffFactor(0.0), 0.0);
}

}  // namespace
}  // namespace morvex
