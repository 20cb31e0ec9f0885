#include "target/annealing_constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morvex {
namespace {

TEST(AnnealingConstants, HeavierIonsKeepMoreDamageAndTheRuleFillsTheGaps) {
  // Calibrated species: the surviving fraction grows with the ion's mass.
  const int calibrated[] = {5, 14, 32, 33, 49, 51};
  for (int i = 1; i < 6; ++i) {
    EXPECT_LE(DefaultAnnealing(calibrated[i - 1]).cteD, DefaultAnnealing(calibrated[i]).cteD) << calibrated[i];
  }
  // Between two entries log(CteD) is linear in Z: Ga (31) lies between P (15) and Ge (32).
  const double p = DefaultAnnealing(15).cteD, ge = DefaultAnnealing(32).cteD;
  EXPECT_NEAR(DefaultAnnealing(31).cteD, std::exp(std::log(p) + 16.0 / 17.0 * (std::log(ge) - std::log(p))),
              1e-12 * ge);
  // Beyond the table the nearest entry holds, up to uranium.
  EXPECT_EQ(DefaultAnnealing(1).cteD, DefaultAnnealing(5).cteD);
  for (int z : {52, 60, 79, 83, 92}) EXPECT_EQ(DefaultAnnealing(z).cteD, DefaultAnnealing(51).cteD) << z;
  EXPECT_EQ(DefaultAnnealing(0).cteD, DefaultAnnealing(5).cteD);
}

TEST(AnnealingConstants, InputConstantsReplaceTheDefaultOneByOne) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  const AnnealingConstants species = DefaultAnnealing(33);
  const AnnealingConstants a = WithInputConstants(species, {none, 0.2, none});
  EXPECT_EQ(a.cteB, species.cteB);
  EXPECT_EQ(a.cteC, 0.2);
  EXPECT_EQ(a.cteD, species.cteD);
}

TEST(AnnealingConstants, SurvivalFollowsTheArrheniusLawAndNeverPassesOne) {
  const AnnealingConstants a{0.3, 0.14, 1e-6};
  // s = 1e-6 x 1e11 x 1.62e-13 x exp((0.3 + 0.14 f) eV / kT), at 300 K and f = 0.5.
  const double kT = 1.38e-23 * 300.0 / 1.602e-19;
  EXPECT_NEAR(SurvivingFraction(a, 0.5, 1e11, 300.0), 1.62e-8 * std::exp(0.37 / kT), 1e-12);
  // Colder, more damaged or a higher dose rate: more survives; never above 1.
  EXPECT_GT(SurvivingFraction(a, 0.0, 1e11, 250.0), SurvivingFraction(a, 0.0, 1e11, 300.0));
  EXPECT_GT(SurvivingFraction(a, 0.9, 1e11, 300.0), SurvivingFraction(a, 0.0, 1e11, 300.0));
  EXPECT_GT(SurvivingFraction(a, 0.0, 1e13, 300.0), SurvivingFraction(a, 0.0, 1e11, 300.0));
  EXPECT_EQ(SurvivingFraction(a, 0.0, 1e11, 77.0), 1.0);
  EXPECT_EQ(SurvivingFraction(a, 0.0, 1e11, 0.0), 1.0);
  EXPECT_EQ(SurvivingFraction({0.3, 0.14, 0.0}, 1.0, 1e11, 300.0), 0.0);
}

}  // namespace
}  // namespace morvex
