// The damage of whole ions with the default constants of their species: it
// grows with the dose and saturates, arsenic amorphizes silicon where boron
// does not, and the constants follow the implanted species and the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "simulation/ion_run_fixture.h"
#include "target/annealing_constants.h"

namespace morvex {
namespace {

using test::IonRun;
using test::kSiliconTarget;

class IonDamage : public IonRun {
 protected:
  const DamageProfile& Damage() const { return sim->tallies.damage; }
  double PeakFraction() const {
    double peak = 0.0;
    for (float v : Damage().defects.data) peak = std::max(peak, v / Damage().amorphDensity);
    return peak;
  }
  // Defects per area (atoms per square angstrom): rebinning keeps it.
  double DefectsPerArea() const { return Damage().defects.Integral(); }
  // Runs every simulation of the input one after the other, as a run does.
  template <typename AfterEach>
  void RunSeries(const std::string& input, unsigned int ions, AfterEach afterEach) {
    Start(input);
    const int simulations = sim->simulations.NumberOfElements();
    for (int i = 0; i < simulations; ++i) {
      if (i > 0) BeginInProcess(*sim, i);
      Run(ions);
      afterEach(i);
    }
  }
};

// Cumulative doses 1e13, 3e13, ... 1e15 in six simulations of As 15 keV.
std::string ArsenicSeries() {
  std::string input = std::string(kSiliconTarget) +
                      "ENERGY 15000\nTha 7\nPhi 22\nTemperature 300\nRareEvent 0\nProjectiles 3 0\n"
                      "NumberOfImplants 150\n";
  const double cumulative[] = {1e13, 3e13, 6e13, 1e14, 3e14, 1e15};
  double before = 0.0;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) input += "NextSimulation\n";
    input += "Dose " + std::to_string(cumulative[i] - before) + "\n";
    before = cumulative[i];
  }
  return input;
}

TEST_F(IonDamage, AmorphousFractionGrowsWithDoseAndStaysWithinZeroAndOne) {
  double previous = -1.0;
  RunSeries(ArsenicSeries(), 150, [&](int i) {
    for (float v : Damage().defects.data) {
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v / Damage().amorphDensity, 1.0 + 1e-6);
    }
    EXPECT_GT(DefectsPerArea(), previous) << "simulation " << i + 1;
    previous = DefectsPerArea();
    // At 1e13 the crystal is barely touched; by 1e15 the peak is amorphous.
    if (i == 0) {
      EXPECT_LT(PeakFraction(), 0.1);
    }
  });
  EXPECT_GT(PeakFraction(), 0.9);
}

// One implant of 3e15 at room temperature: the peak of arsenic's damage
// saturates, boron's stays far below (its surviving fraction is a sixth of
// arsenic's and its cascades a tenth as dense).
TEST_F(IonDamage, ArsenicAmorphizesAndBoronDoesNotAt3e15) {
  struct Case {
    const char* projectile;
    bool amorphous;
  } cases[] = {{"3", true}, {"1", false}};
  for (const Case& c : cases) {
    sim = std::make_unique<Simulation>();
    Start(std::string(kSiliconTarget) + "ENERGY 15000\nTha 7\nPhi 22\nTemperature 300\nRareEvent 0\n"
          "Dose 3e15\nNumberOfImplants 1000\nProjectiles " + c.projectile + " 0\n");
    Run(1000);
    if (c.amorphous) {
      EXPECT_GT(PeakFraction(), 0.9) << c.projectile;
    } else {
      EXPECT_LT(PeakFraction(), 0.3) << c.projectile;
    }
  }
}

TEST_F(IonDamage, ConstantsFollowEachAtomOfTheIonAndTheInputOverridesThem) {
  // B (1) and two F (4) as one ion; the recoils anneal as those of F, the heavier.
  const std::string ion = std::string(kSiliconTarget) + "Atom F 9 18.998 300\nENERGY 10000\nProjectiles 1 4 4 0\n";
  Start(ion);
  const AnnealingConstants b = DefaultAnnealing(5), f = DefaultAnnealing(9);
  EXPECT_EQ(Damage().annealing[1].cteD, b.cteD);
  EXPECT_EQ(Damage().annealing[4].cteD, f.cteD);
  EXPECT_EQ(Damage().annealing[0].cteD, f.cteD);
  EXPECT_LT(b.cteD, f.cteD);

  sim = std::make_unique<Simulation>();
  Start(ion + "CteD 0.5\n");
  for (int species : {0, 1, 4}) {
    EXPECT_EQ(Damage().annealing[species].cteD, 0.5);
    EXPECT_EQ(Damage().annealing[species].cteB, DefaultAnnealing(species == 1 ? 5 : 9).cteB);
  }
}

// A run that starts from the damage file of an earlier one continues its
// profile: the same binning and bins to the float's precision, then more.
TEST_F(IonDamage, ARunContinuesFromThePreviousDamageFile) {
  const std::string implant = std::string(kSiliconTarget) +
                              "ENERGY 15000\nTha 7\nPhi 22\nRareEvent 0\nProjectiles 3 0\nDose 5e13\n"
                              "NumberOfImplants 100\n";
  Start(implant);
  Run(100);
  sim->tallies.damage.Save(sim->outputFolder());
  const DamageProfile first = Damage();
  const std::string file = (std::filesystem::path(sim->outputFolder().Path()) / "Amorph1D.dat").string();
  ASSERT_GT(first.defects.Integral(), 0.0);

  sim = std::make_unique<Simulation>();
  Start(implant + "PreviousDamageFile[ " + file + " ]\n");
  EXPECT_NEAR(Damage().defects.mAncho, first.defects.mAncho, 1e-5 * first.defects.mAncho);  // written with 6 digits
  for (int k = 0; k < VarHst::kBins; ++k) {
    EXPECT_NEAR(Damage().defects.data[k], first.defects.data[k], 1e-5 * first.defects.data[k]) << k;
  }
  Run(100);
  EXPECT_GT(DefectsPerArea(), first.defects.Integral());
}

// A crystal whose damage has saturated everywhere is amorphous material: its
// ions stop where they stop in an amorphous layer (mean depths within four
// standard errors of their difference).
TEST_F(IonDamage, ASaturatedCrystalStopsIonsAsAnAmorphousLayerDoes) {
  std::string full = "# 0 5000 50\n";
  for (int k = 0; k < VarHst::kBins; ++k) full += std::to_string(5.0 * k) + " 0.00499 100\n";
  dir_.Write("full.dat", full);
  const std::string implant = "ENERGY 15000\nTha 0\nPhi 0\nRareEvent 0\nProjectiles 3 0\nDose 1e12\nNumberOfImplants 600\n";
  test::Sample depth[2];
  const std::string targets[2] = {std::string(kSiliconTarget) + "PreviousDamageFile[ full.dat ]\n",
                                  std::string("Amorphous 2\n") + kSiliconTarget};
  for (int t = 0; t < 2; ++t) {
    sim = std::make_unique<Simulation>();
    Start(targets[t] + implant);
    Run(600, [&](const List<Atom>& batch) {
      for (const Atom& a : batch) {
        if (a.State == IMPLANTED_ION) depth[t].Add(Depth(a));
      }
    });
  }
  const double se = std::hypot(depth[0].StandardError(), depth[1].StandardError());
  EXPECT_LT(std::fabs(depth[0].Mean() - depth[1].Mean()), 4.0 * se)
      << "saturated crystal " << depth[0].Mean() << " A, amorphous layer " << depth[1].Mean() << " A";
}

// Partly damaged crystal dechannels in proportion to its damage: arsenic
// along [100] stops shallower in crystal a tenth amorphous than in the
// perfect crystal, and deeper than in an amorphous layer. The damage stays
// as read (CteD 0). A damage turn that needs a close partner left such
// crystal channeling almost as the perfect one.
TEST_F(IonDamage, PartlyDamagedCrystalDechannelsBetweenPerfectAndAmorphous) {
  std::string tenth = "# 0 5000 50\n";
  for (int k = 0; k < VarHst::kBins; ++k) tenth += std::to_string(5.0 * k) + " 0.000499 10\n";
  dir_.Write("tenth.dat", tenth);
  const std::string implant =
      "ENERGY 15000\nTha 0\nPhi 0\nDivergence 0\nRareEvent 0\nProjectiles 3 0\nDose 1e12\nNumberOfImplants 400\nCteD 0\n";
  const std::string targets[3] = {kSiliconTarget, std::string(kSiliconTarget) + "PreviousDamageFile[ tenth.dat ]\n",
                                  std::string("Amorphous 2\n") + kSiliconTarget};
  test::Sample depth[3];
  for (int t = 0; t < 3; ++t) {
    sim = std::make_unique<Simulation>();
    Start(targets[t] + implant);
    Run(400, [&](const List<Atom>& batch) {
      for (const Atom& a : batch) {
        if (a.State == IMPLANTED_ION) depth[t].Add(Depth(a));
      }
    });
  }
  const double perfectSe = std::hypot(depth[0].StandardError(), depth[1].StandardError());
  const double amorphousSe = std::hypot(depth[1].StandardError(), depth[2].StandardError());
  EXPECT_GT(depth[0].Mean() - depth[1].Mean(), 4.0 * perfectSe)
      << "perfect " << depth[0].Mean() << " A, a tenth amorphous " << depth[1].Mean() << " A";
  EXPECT_GT(depth[1].Mean() - depth[2].Mean(), 4.0 * amorphousSe)
      << "a tenth amorphous " << depth[1].Mean() << " A, amorphous layer " << depth[2].Mean() << " A";
}

// CteD 0: nothing survives annealing, so the crystal stays perfect.
TEST_F(IonDamage, CteDZeroSwitchesTheDamageOff) {
  Start(std::string(kSiliconTarget) + "ENERGY 15000\nTha 7\nDose 1e16\nNumberOfImplants 50\nProjectiles 3 0\nCteD 0\n");
  Run(50);
  EXPECT_EQ(DefectsPerArea(), 0.0);
}

// The sequence of a dose table written as simulations of one input: As at 0
// degree, 1e13, then 1e15, then 1e13 twice more, the last on a fresh target.
// The fresh one starts undamaged and stops its ions as the first did (mean
// depths within four standard errors of their difference); the one after the
// high dose does not, which shows the comparison can see the damage.
TEST_F(IonDamage, AFreshTargetAfterAHighDoseRepeatsTheFirstSimulation) {
  const std::string first = "ENERGY 15000\nTha 0\nPhi 0\nRareEvent 0\nProjectiles 3 0\n";
  const std::string input = std::string(kSiliconTarget) + first + "Dose 1e13\nNumberOfImplants 300\nNextSimulation\n" +
                            "Dose 1e15\nNumberOfImplants 150\nNextSimulation\n" +
                            "Dose 1e13\nNumberOfImplants 300\nNextSimulation\nFreshTarget On\n";
  std::vector<test::Sample> depths(4);
  double damageAtStart[4] = {};
  Start(input);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) BeginInProcess(*sim, i);
    damageAtStart[i] = DefectsPerArea();
    Run(sim->launch().numberOfImplants, [&](const List<Atom>& batch) {
      for (const Atom& a : batch) {
        if (IsIon(a) && Depth(a) >= 0.0) depths[i].Add(Depth(a));
      }
    });
  }
  EXPECT_EQ(damageAtStart[0], 0.0);
  EXPECT_GT(damageAtStart[2], 0.0);
  EXPECT_EQ(damageAtStart[3], 0.0) << "a fresh target holds no damage";
  auto z = [&](int a, int b) {
    const double se = std::hypot(depths[a].StandardError(), depths[b].StandardError());
    return (depths[a].Mean() - depths[b].Mean()) / se;
  };
  EXPECT_LT(std::fabs(z(3, 0)), 4.0) << depths[3].Mean() << " against " << depths[0].Mean() << " angstrom";
  EXPECT_GT(z(0, 2), 4.0) << "after 1e15 the ions should stop shallower: " << depths[2].Mean() << " against "
                          << depths[0].Mean() << " angstrom";
}

}  // namespace
}  // namespace morvex
