// Whole-ion physics: rare-event splitting is unbiased and keeps the weight,
// also with its depths learned in a pilot,
// ranges in amorphous silicon agree with published tables, and channeling
// takes an ion along [100] deeper than a tilted one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "simulation/ion_run_fixture.h"

namespace morvex::test {
namespace {

// Per-ion contributions to a depth profile on a fixed grid: the branches of
// one ion are correlated, so each ion is one sample of every bin.
class IonProfile {
 public:
  static constexpr int kBins = 50;
  static constexpr double kWidth = 40.0;  // angstrom

  void AddIon(const List<Atom>& batch, double launchWeight, const CrystalFrame& frame) {
    double c[kBins] = {};
    for (const Atom& a : batch) {
      if (a.State < BACK_SCATTERED || a.State > ION_NOT_FOLLOWED) continue;
      weight_ += a.Weight;
      const int k = static_cast<int>(std::floor(DepthOf(frame, a.Abs) / kWidth));
      if (k >= 0 && k < kBins) c[k] += a.Weight / launchWeight;
    }
    for (int k = 0; k < kBins; ++k) {
      sum_[k] += c[k];
      sum2_[k] += c[k] * c[k];
    }
    ++ions_;
  }
  double Mean(int k) const { return sum_[k] / ions_; }
  double Variance(int k) const { return (sum2_[k] / ions_ - Mean(k) * Mean(k)) / ions_; }
  double Weight() const { return weight_; }

 private:
  double sum_[kBins] = {}, sum2_[kBins] = {};
  double weight_ = 0.0;
  int ions_ = 0;
};

using WholeIons = IonRun;

// The split and the unsplit profile agree bin by bin and in chi-square over
// the body of the profile (bins with at least 30 unsplit ions).
void ExpectSameProfile(const IonProfile& split, const IonProfile& plain, int ions) {
  double chi2 = 0.0;
  int bins = 0;
  for (int k = 0; k < IonProfile::kBins; ++k) {
    if (plain.Mean(k) * ions < 30) continue;
    const double z = (split.Mean(k) - plain.Mean(k)) / std::sqrt(split.Variance(k) + plain.Variance(k));
    EXPECT_LT(std::fabs(z), 4.5) << "bin " << k;
    chi2 += z * z;
    ++bins;
  }
  ASSERT_GE(bins, 8);
  EXPECT_LT(chi2, bins + 4.0 * std::sqrt(2.0 * bins)) << bins << " bins";
}

// Boron at 0 degrees along [100]: a channeling tail. The damage never turns
// the crystal here (an unreachable amorphization density), so both
// simulations meet the same target.
TEST_F(WholeIons, RareEventSplittingLeavesTheProfileUnbiased) {
  constexpr unsigned int kIons = 1000;
  const std::string implant =
      "ENERGY 2000\nTha 0\nDivergence 0\nNumberOfImplants 1000\nDose 1e13\nAmorphizationDensity 1e40\n";
  Start(std::string(kSiliconTarget) + "REThreshold 0\nREInterval 25\n" + implant + "RareEvent 3\n" +
        "NextSimulation\nRareEvent 0\n");
  const double W = sim->launch().effectiveWeight;
  IonProfile split, plain;
  Run(kIons, [&](const List<Atom>& batch) { split.AddIon(batch, W, sim->model.frame); });
  testing::internal::CaptureStdout();
  BeginInProcess(*sim, 1);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(sim->launch().rareEvent, 0);
  Run(kIons, [&](const List<Atom>& batch) { plain.AddIon(batch, W, sim->model.frame); });

  // No weight is made or lost: every ion ends with the weight it started with.
  EXPECT_NEAR(split.Weight(), kIons * W, 1e-9 * kIons * W);
  EXPECT_NEAR(plain.Weight(), kIons * W, 1e-9 * kIons * W);

  ExpectSameProfile(split, plain, kIons);
}

// The same with the split depths learned in a pilot of 50 ions that is then
// dropped: the profile stays unbiased, and splitting acts from the first
// counted ion, so the deep tail of the first 25 ions (before any threshold
// could be learned from counted ions) holds light records, not full ions.
TEST_F(WholeIons, SplitDepthsLearnedInAPilotActFromTheFirstIonUnbiased) {
  constexpr unsigned int kIons = 1000, kFirstIons = 25;
  const std::string implant =
      "ENERGY 2000\nTha 0\nDivergence 0\nNumberOfImplants 1000\nDose 1e13\nAmorphizationDensity 1e40\n";
  Start(std::string(kSiliconTarget) + "REThreshold 50\nREInterval 25\n" + implant + "RareEvent 3\n" +
        "NextSimulation\nRareEvent 0\n");
  const double W = sim->launch().effectiveWeight;
  IonProfile split, plain;
  struct Record {
    double depth, weight;  // angstrom; real ions
  };
  std::vector<Record> first;
  std::vector<double> plainDepths;
  unsigned int ion = 0;
  Run(kIons, [&](const List<Atom>& batch) {
    split.AddIon(batch, W, sim->model.frame);
    if (++ion > kFirstIons) return;
    for (const Atom& a : batch) {
      if (a.State == IMPLANTED_ION) first.push_back({DepthOf(sim->model.frame, a.Abs), a.Weight});
    }
  });
  testing::internal::CaptureStdout();
  BeginInProcess(*sim, 1);
  testing::internal::GetCapturedStdout();
  Run(kIons, [&](const List<Atom>& batch) {
    plain.AddIon(batch, W, sim->model.frame);
    for (const Atom& a : batch) {
      if (a.State == IMPLANTED_ION) plainDepths.push_back(DepthOf(sim->model.frame, a.Abs));
    }
  });

  // The pilot's ions are not counted: every counted ion keeps its weight.
  EXPECT_NEAR(split.Weight(), kIons * W, 1e-9 * kIons * W);
  ExpectSameProfile(split, plain, kIons);

  // Beyond the depth that a quarter of the unsplit ions pass, an ion has
  // passed the thresholds of 1/2 and 1/4 of the weight: the records of the
  // first ions weigh W/4 or less there, none W/2 more than the pilot's error
  // allows. Thresholds not yet learned would leave them W.
  std::sort(plainDepths.begin(), plainDepths.end());
  const double quarter = plainDepths[plainDepths.size() * 3 / 4];
  double weight = 0.0, heaviest = 0.0;
  int deep = 0;
  for (const Record& r : first) {
    if (r.depth <= quarter) continue;
    weight += r.weight;
    heaviest = std::max(heaviest, r.weight);
    ++deep;
  }
  ASSERT_GE(deep, 5) << "records of the first ions beyond " << quarter << " angstrom";
  EXPECT_LT(weight / deep, W / 4) << deep << " records beyond " << quarter << " angstrom";
  EXPECT_LE(heaviest, W / 2) << deep << " records beyond " << quarter << " angstrom";
}

struct Range {
  Sample depth;  // angstrom, ions at rest
};

Range Ranges(IonRun& run, unsigned int ions) {
  Range r;
  for (const Atom& a : run.AllRecords(ions)) {
    if (a.State == IMPLANTED_ION) r.depth.Add(run.Depth(a));
  }
  return r;
}

// Projected ranges and straggles in amorphous silicon from the LSS range
// tables (Gibbons, Johnson and Mylroie, 1975), interpolated to 15 keV:
// boron Rp 50 nm, dRp 19.5 nm; arsenic Rp 12.8 nm, dRp 4.8 nm.
TEST_F(WholeIons, RangesInAmorphousSiliconAgreeWithPublishedTables) {
  Start(std::string(kSiliconTarget) +
        "Amorphous 2\nENERGY 15000\nTha 7\nNumberOfImplants 300\nDose 1e13\nAmorphizationDensity 1e40\n"
        "Projectiles 1 0\nNextSimulation\nProjectiles 3 0\n");
  const Range boron = Ranges(*this, 300);
  testing::internal::CaptureStdout();
  BeginInProcess(*sim, 1);
  testing::internal::GetCapturedStdout();
  const Range arsenic = Ranges(*this, 300);
  // The allowance for the model against the tables, widened by three standard
  // errors of the sample: 300 ions give the boron mean to about 3 %.
  auto expectWithin = [](const Sample& s, double Rp, double dRp) {
    EXPECT_NEAR(s.Mean(), Rp, 0.3 * Rp + 3.0 * s.StandardError());
    EXPECT_NEAR(s.Sd(), dRp, 0.4 * dRp + 3.0 * s.Sd() / std::sqrt(2.0 * s.n));
  };
  expectWithin(boron.depth, 500.0, 195.0);
  expectWithin(arsenic.depth, 128.0, 48.0);
}

// A heavy ion, gold (Z 79), in amorphous silicon. At 50 keV its projected
// range is 20 to 30 nm by LSS range tables and 37.5 nm (straggle 8.4 nm) by
// RBS (Behar et al. 1995): the mean depth must lie in a loose window round
// both. Gold is seven times heavier than silicon, so no single collision
// turns it back: nearly every ion comes to rest inside.
TEST_F(WholeIons, GoldStopsInAmorphousSiliconAtAPhysicalDepth) {
  constexpr unsigned int kIons = 200;
  Start("Atom Au 79 196.967 165\nAtom Si 14 28.086 645\n"
        "LatticeParameter 5.431 5.431 5.431\nAngles 90 90 90\n"
        "XTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\n"
        "Amorphous 2\nABC 1 0 0\nFLAT 0 1 0\nENERGY 50000\nTha 0\nNumberOfImplants 200\nDose 1e12\n"
        "AmorphizationDensity 1e40\n");
  const Range gold = Ranges(*this, kIons);
  EXPECT_GE(gold.depth.n, 0.95 * kIons);
  const double mean = gold.depth.Mean(), se = gold.depth.StandardError();  // angstrom
  EXPECT_GT(mean - 3.0 * se, 100.0) << mean << " +- " << se << " A";
  EXPECT_LT(mean + 3.0 * se, 500.0) << mean << " +- " << se << " A";
  // A heavy ion in a light target straggles little: dRp / Rp about 0.2 to 0.3.
  EXPECT_GT(gold.depth.Sd(), 0.1 * mean);
  EXPECT_LT(gold.depth.Sd(), 0.6 * mean);
}

// An amorphous compound is the same material whichever basis site the input
// lists first: in amorphous silica the turns around an atom must keep its own
// surroundings (four oxygens round a silicon, two silicons round an oxygen),
// not those of the first site. Taken round the first site's, arsenic stopped
// at 60 % of the depth with silicon first as with oxygen first.
TEST_F(WholeIons, RangesInAmorphousSilicaDoNotDependOnTheOrderOfItsSites) {
  // A uniform electron density (30 electrons a molecule, 8 in the cell) spares
  // the superposition, the same for both orders.
  const std::string density = std::string(std::getenv("EDTDIR")) + "EDT_uniform_silica";
  if (!std::filesystem::exists(density)) {
    std::ofstream(density) << "uniform density\n\n7.03 2 7.03 2 7.03 2\n0.69 0.69 0.69 0.69 0.69 0.69 0.69 0.69\n";
  }
  const std::string silicon = "XTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\n";
  const std::string oxygen =
      "XTal 3 6 0.125 0.125 0.125 20.0\nXTal 3 6 0.125 -0.125 -0.125 20.0\n"
      "XTal 3 6 -0.125 0.125 -0.125 20.0\nXTal 3 6 -0.125 -0.125 0.125 20.0\n";
  auto input = [](const std::string& sites) {
    return "Atom As 33 74.922 285\nAtom Si 14 28.086 645\nAtom O 8 15.999 300\n"
           "LatticeParameter 7.03 7.03 7.03\nAngles 90 90 90\n" + sites +
           "Amorphous 2\nEDTFile[ EDT_uniform_silica ]\nABC 1 0 0\nFLAT 0 1 0\nENERGY 40000\nTha 0\n"
           "NumberOfImplants 300\nDose 1e12\nAmorphizationDensity 1e40\nProjectiles 1 0\n";
  };
  Start(input(silicon + oxygen));
  const Range siliconFirst = Ranges(*this, 300);
  sim = std::make_unique<Simulation>();
  Start(input(oxygen + silicon));
  const Range oxygenFirst = Ranges(*this, 300);
  const double se = std::hypot(siliconFirst.depth.StandardError(), oxygenFirst.depth.StandardError());
  EXPECT_LT(std::fabs(siliconFirst.depth.Mean() - oxygenFirst.depth.Mean()), 4.0 * se)
      << siliconFirst.depth.Mean() << " A with silicon first, " << oxygenFirst.depth.Mean() << " A with oxygen first";
}

// Amorphous silicon has no cell: given the diamond cell or an fcc cell of the
// same density, boron stops at the same depth. Modelled as the cell turned at
// random, the diamond cell took it 30 % deeper than the fcc one.
TEST_F(WholeIons, RangesInAmorphousSiliconDoNotDependOnTheCellItIsGiven) {
  constexpr unsigned int kIons = 1500;
  auto input = [](const std::string& cell) {
    return "Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nAngles 90 90 90\n" + cell +
           "Amorphous 2\nABC 1 0 0\nFLAT 0 1 0\nENERGY 5000\nTha 0\nNumberOfImplants 1500\nDose 1e12\n"
           "AmorphizationDensity 1e40\n";
  };
  Start(input("LatticeParameter 5.431 5.431 5.431\nXTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\n"));
  const Range diamond = Ranges(*this, kIons);
  sim = std::make_unique<Simulation>();
  Start(input("LatticeParameter 4.3106 4.3106 4.3106\nXTal 2 6 0.00 0.00 0.00 15.0\n"));
  const Range fcc = Ranges(*this, kIons);
  const double se = std::hypot(diamond.depth.StandardError(), fcc.depth.StandardError());
  EXPECT_LT(std::fabs(diamond.depth.Mean() - fcc.depth.Mean()), 4.0 * se)
      << diamond.depth.Mean() << " A in the diamond cell, " << fcc.depth.Mean() << " A in the fcc cell";
  EXPECT_NEAR(diamond.depth.Sd(), fcc.depth.Sd(), 0.1 * diamond.depth.Sd());
}

TEST_F(WholeIons, ChannelingAlongTheSurfaceNormalGoesDeeperThanATiltedBeam) {
  Start(std::string(kSiliconTarget) +
        "ENERGY 15000\nDivergence 0\nNumberOfImplants 300\nDose 1e13\nAmorphizationDensity 1e40\n"
        "Tha 0\nNextSimulation\nTha 7\nPhi 22\n");
  const Range straight = Ranges(*this, 300);
  testing::internal::CaptureStdout();
  BeginInProcess(*sim, 1);
  testing::internal::GetCapturedStdout();
  const Range tilted = Ranges(*this, 300);
  const double se = std::hypot(straight.depth.StandardError(), tilted.depth.StandardError());
  EXPECT_GT(straight.depth.Mean() - tilted.depth.Mean(), 4.0 * se)
      << straight.depth.Mean() << " against " << tilted.depth.Mean();
}

// An amorphous cap over the crystal: every ion ends in the layer whose depth
// range holds it, so the loop entered the crystal where the cap ends.
constexpr const char* kSiliconSites =
    "LatticeParameter 5.431 5.431 5.431\nAngles 90 90 90\n"
    "XTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\n";

TEST_F(WholeIons, EveryIonEndsInTheLayerThatHoldsItsDepth) {
  constexpr double kCapAngstrom = 60.0;
  constexpr double kLastStepAngstrom = 3.0;
  Start(std::string("Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nABC 1 0 0\nFLAT 0 1 0\n") + kSiliconSites +
        "Amorphous 2\nXMin 0\nXMax 60\nNextLayer\n" + kSiliconSites +
        "XMin 60\nENERGY 3000\nTha 0\nNumberOfImplants 150\nDose 1e13\nAmorphizationDensity 1e40\n");
  int inCap = 0, inCrystal = 0;
  Run(150, [&](const List<Atom>& batch) {
    for (const Atom& a : batch) {
      if (a.State != IMPLANTED_ION) continue;
      const double z = Depth(a);
      // The layer is found at the start of each step: an ion whose last step
      // crossed the boundary ends within that step of it, in the layer it left.
      if (std::fabs(z - kCapAngstrom) > kLastStepAngstrom) {
        EXPECT_EQ(sim->stopping().layer, z <= kCapAngstrom ? 0 : 1) << "depth " << z;
      }
      ++(z <= kCapAngstrom ? inCap : inCrystal);
    }
  });
  EXPECT_GT(inCap, 0);
  EXPECT_GT(inCrystal, 0);
}

// A gap between two layers is no target: the run ends there with its message.
TEST_F(WholeIons, AGapBetweenLayersEndsTheRun) {
  // The run ends inside the statement, so the test starts afresh in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Start(std::string("Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nABC 1 0 0\nFLAT 0 1 0\n") + kSiliconSites +
        "XMin 0\nXMax 20\nNextLayer\n" + kSiliconSites +
        "XMin 40\nENERGY 3000\nTha 7\nNumberOfImplants 20\nDose 1e13\nAmorphizationDensity 1e40\n");
  EXPECT_EXIT(Run(20), testing::ExitedWithCode(405 & 0xFF), "MAIN.CPP: No layers found at");
}

}  // namespace
}  // namespace morvex::test
