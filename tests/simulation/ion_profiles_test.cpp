// Whole-ion depth profiles of three implants against reference profiles
// recorded with many ions by tools/record-depth-profiles.sh (see there for how
// and with which engine): the engine may change the order of its random draws,
// but not the distributions it samples.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "simulation/ion_run_fixture.h"

namespace morvex::test {
namespace {

constexpr double kBinNm = 5.0;
constexpr int kBins = 80;             // 0 to 400 nm, deeper ions in the last
constexpr unsigned int kIons = 300;
constexpr double kLeastExpected = 10;  // ions expected per merged bin
// Upper 0.1 % point of the standard normal: the test's significance.
constexpr double kNormalQuantile = 3.090232;

const char* kImplant =
    "ENERGY 15000\nTemperature 300\nDivergence 0\nDose 1e13\nRareEvent 0\n"
    "AmorphizationDensity 1e40\nLevelOfSimulation 1\nNumberOfImplants 100000000\n";

struct ProfileCase {
  const char* name;
  std::string input;
};

// Fractions per bin of the reference file, the not-at-rest fraction last, and its ion count.
std::vector<double> ReadReference(const std::string& name, double& ions) {
  std::ifstream in(std::string(MORVEX_SOURCE_DIR) + "/tests/simulation/depth-profiles/" + name + ".txt");
  std::string line;
  std::getline(in, line);
  std::istringstream header(line.substr(line.find(',') + 1));
  header >> ions;
  std::vector<double> p;
  double edge, fraction, error;
  while (in >> edge >> fraction >> error) p.push_back(fraction);
  return p;
}

// Upper point of the chi-square law with k degrees of freedom whose normal
// counterpart is z (Wilson and Hilferty).
double ChiSquareQuantile(int k, double z) {
  const double h = 2.0 / (9.0 * k);
  return k * std::pow(1.0 - h + z * std::sqrt(h), 3);
}

class IonProfiles : public IonRun, public testing::WithParamInterface<int> {};

// Pearson's chi-square test of two samples binned alike (the test's ions and
// the reference's), with bins merged in depth until each expects at least 10
// of the test's ions, at a significance of 0.001.
TEST_P(IonProfiles, DepthProfileAgreesWithTheReference) {
  const std::string base = std::string(kSiliconTarget) + kImplant;
  const ProfileCase cases[] = {
      {"b7", base + "Tha 7\nPhi 22\nProjectiles 1 0\n"},
      {"bamorphous", "Amorphous 2\n" + base + "Tha 7\nPhi 22\nProjectiles 1 0\n"},
      {"as0", base + "Tha 0\nPhi 0\nProjectiles 3 0\n"},
  };
  const ProfileCase& c = cases[GetParam()];
  double referenceIons = 0;
  const std::vector<double> reference = ReadReference(c.name, referenceIons);
  ASSERT_EQ(reference.size(), static_cast<size_t>(kBins + 1)) << c.name;
  ASSERT_GT(referenceIons, 1000.0);

  Start(c.input);
  std::vector<double> counts(kBins + 1, 0.0);
  double ions = 0;
  Run(kIons, [&](const List<Atom>& batch) {
    for (const Atom& a : batch) {
      if (!IsIon(a)) continue;
      ions += 1;
      if (a.State != IMPLANTED_ION) {
        counts[kBins] += 1;
        continue;
      }
      const int bin = static_cast<int>(std::floor(Depth(a) / 10.0 / kBinNm));
      counts[std::clamp(bin, 0, kBins - 1)] += 1;
    }
  });
  ASSERT_EQ(ions, kIons);

  // Merged bins from the reference alone; a short remainder joins the last bin.
  std::vector<double> expected, observed;
  double e = 0, o = 0;
  for (int i = 0; i <= kBins; ++i) {
    e += reference[i];
    o += counts[i];
    if (e * ions >= kLeastExpected) {
      expected.push_back(e);
      observed.push_back(o);
      e = o = 0;
    }
  }
  if (e > 0 || o > 0) {
    expected.back() += e;
    observed.back() += o;
  }
  ASSERT_GE(expected.size(), 3u) << c.name;
  // Variance of a bin's count: the test's own plus the reference's scaled to the test's ions.
  double chi2 = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const double mean = ions * expected[i];
    chi2 += (observed[i] - mean) * (observed[i] - mean) / (mean * (1.0 + ions / referenceIons));
  }
  const int freedom = static_cast<int>(expected.size()) - 1;
  EXPECT_LT(chi2, ChiSquareQuantile(freedom, kNormalQuantile))
      << c.name << ": " << freedom << " degrees of freedom";
}

std::string ImplantName(const testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"B7Degrees", "BAmorphous", "As0Degrees"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Implants, IonProfiles, testing::Values(0, 1, 2), ImplantName);

}  // namespace
}  // namespace morvex::test
