// A whole run on a real PVM daemon with two workers: the master prints one line
// per final record, writes the profiles of the implanted species, and the
// profile holds the dose that stayed in the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "farm/farm_fixture.h"
#include "support/test_support.h"

namespace morvex {
namespace {

// These runs are checked by the master's per-ion lines, which then go to its standard output too.
const std::string kPrintIonLines = "PrintIonLines On\n";

using test::CommandResult;
using test::Farm;
using test::ReadFile;
using test::ThisHost;

constexpr int kIons = 60;
constexpr double kDosePerCm2 = 1e14;
constexpr double kNanometreInCm = 1e-7;

// One per-ion line of the master: ion number, depth (nm), weight, path (nm), time.
struct IonLine {
  int ion = 0;
  double depthNm = 0;
  double weight = 0;
};

std::vector<IonLine> IonLines(const std::string& out) {
  std::vector<IonLine> lines;
  std::istringstream in(out);
  std::string text;
  while (std::getline(in, text)) {
    IonLine line;
    double pathNm = 0, seconds = 0;
    std::istringstream fields(text);
    if (fields >> line.ion >> line.depthNm >> line.weight >> pathNm >> seconds) lines.push_back(line);
  }
  return lines;
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// Two workers, each sending `ionsPerBatch` ions at a time; kIons is no
// multiple of it, so the last batch is merged only in part.
class FarmBatches : public Farm, public testing::WithParamInterface<int> {};

TEST_P(FarmBatches, TwoWorkersWriteTheProfilesOfAWholeRun) {
  const int ionsPerBatch = GetParam();
  dir_.Write("load", ThisHost() + " 2\n");
  dir_.Write("in.txt",
             kPrintIonLines + "Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nENERGY 3000\nMiller 0\nTha 7\nPhi 22\n"
             "Dose 1e14\nNumberOfImplants 60\nRareEvent 2\nREThreshold 20\nREInterval 20\nHSTFile[ b3k ]\n"
             "IonsPerBatch " + std::to_string(ionsPerBatch) + "\n");
  const CommandResult r = Run();
  ASSERT_EQ(r.status, 0) << r.err;

  // Every ion has its lines, and the weights of the final records sum to one
  // real ion per implant: splitting created and lost nothing.
  const std::vector<IonLine> lines = IonLines(r.out);
  std::set<int> ions;
  double weightSum = 0, weightInside = 0;
  for (const IonLine& line : lines) {
    ions.insert(line.ion);
    weightSum += line.weight;
    if (line.depthNm >= 0) weightInside += line.weight;
  }
  EXPECT_EQ(ions.size(), static_cast<size_t>(kIons));
  EXPECT_EQ(*ions.begin(), 1);
  EXPECT_EQ(*ions.rbegin(), kIons);
  EXPECT_NEAR(weightSum, 1.0, 1e-6 * lines.size());

  // The final depth profile: its header counts the real and virtual ions, and
  // its integral is the dose of the records that stayed in the target.
  std::ifstream profile(dir_.File("Din.txt/.b3k01_01"));
  ASSERT_TRUE(profile) << "no final profile of boron";
  std::string hash;
  double records = 0, realIons = 0, virtualIons = 0, outside = 0;
  profile >> hash >> records >> realIons >> virtualIons >> outside;
  EXPECT_EQ(hash, "#");
  EXPECT_EQ(records, kIons);
  EXPECT_NEAR(realIons, 1.0, 1e-5);
  EXPECT_EQ(virtualIons, static_cast<double>(lines.size()));
  double depthNm = 0, concentration = 0, low = 0, high = 0, previousDepth = -1, integral = 0, binNm = 0;
  int bins = 0;
  while (profile >> depthNm >> concentration >> low >> high) {
    if (bins == 1) binNm = depthNm - previousDepth;
    previousDepth = depthNm;
    integral += concentration;
    ++bins;
  }
  EXPECT_EQ(bins, 100);
  integral *= binNm * kNanometreInCm;
  // Six printed digits on the concentrations and on the bin width.
  EXPECT_NEAR(integral, kDosePerCm2 * weightInside, 1e-4 * kDosePerCm2);
  EXPECT_NEAR(integral + outside * binNm * kNanometreInCm, kDosePerCm2, 1e-4 * kDosePerCm2);

  // The distance profile, one damage line per batch, and the cross section.
  EXPECT_NE(ReadFile(dir_.File("Din.txt/.D_b3k01_01")).find("#  Real ions = NumberOfImplants*EffectiveWeigth"),
            std::string::npos);
  const size_t batches = (kIons + ionsPerBatch - 1) / ionsPerBatch;
  EXPECT_EQ(LineCount(ReadFile(dir_.File("Din.txt/DDBC_1D.dat"))), batches);
  // The running profiles were written at ions 40 and 60 (after the threshold of 20).
  EXPECT_NE(ReadFile(dir_.File("Din.txt/.b3k_01")).find("# 60 "), std::string::npos);
  const std::string crossSection = ReadFile(dir_.File("CrossSectionMartin_vs_Energy"));
  double energyEv = 0, sigmaCm2 = 0;
  std::istringstream(crossSection) >> energyEv >> sigmaCm2;
  EXPECT_EQ(LineCount(crossSection), 1u);
  EXPECT_EQ(energyEv, 3000);
  EXPECT_GT(sigmaCm2, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Din.txt/Amorph1D.dat")));
}

INSTANTIATE_TEST_SUITE_P(IonsPerBatch, FarmBatches, testing::Values(1, 7));

}  // namespace
}  // namespace morvex
