// The nuclear tables as the engine reads them, between their grid points:
// recoil energies and the nuclear stopping of boron, phosphorus and arsenic in
// silicon against the scattering integral of the same universal potential,
// and the physical bounds of every lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "physics/scattering_integral.h"
#include "physics/table3d.h"
#include "support/test_support.h"

namespace morvex {
namespace {

constexpr int kSilicon = 4;
struct Ion {
  const char* name;
  int species;  // 1-based index
  test::ScreenedCoulomb pair;
};
const Ion kIons[] = {
    {"B", 1, {5, 14, 11.009, 28.086}},
    {"P", 2, {15, 14, 30.974, 28.086}},
    {"As", 3, {33, 14, 74.922, 28.086}},
};

// The largest impact parameter of a collision partner by default (angstrom).
constexpr double kInteractionRadius = 2.7155;

// The three tables on silicon, integrated once for the tests of this file.
class NuclearLookup : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new test::TempDir();
    setenv("TABLES3DDIR", (dir->Path() + "/").c_str(), 1);
    species.Clear();
    species.Add(Species("B", 11.009, 5, 1480.0));
    species.Add(Species("P", 30.974, 15, 300.0));
    species.Add(Species("As", 74.922, 33, 285.0));
    species.Add(Species("Si", 28.086, 14, 645.0));
    tables = new TBL();
    tables->Bind(species, potentials);
    testing::internal::CaptureStderr();
    for (const Ion& ion : kIons) tables->Lookup(ion.species, kSilicon, 1000.0, 0.5);
    testing::internal::GetCapturedStderr();
  }
  static void TearDownTestSuite() {
    delete tables;
    delete dir;
    unsetenv("TABLES3DDIR");
    species.Clear();
  }

  static test::TempDir* dir;
  static TBL* tables;
  static inline List<Species> species;
  static inline SpecificPotentials potentials;
};
test::TempDir* NuclearLookup::dir = nullptr;
TBL* NuclearLookup::tables = nullptr;

// Between the coarse impact parameters of the grid, where T falls fastest.
TEST_F(NuclearLookup, RecoilEnergyBetweenGridPointsAgreesWithTheScatteringIntegral) {
  int compared = 0;
  for (const Ion& ion : kIons) {
    for (double E : {1e3, 1e4, 1e5}) {
      for (double p : {0.25, 0.5, 0.7, 0.9, 1.1}) {
        const double expected = ion.pair.RecoilEnergy(E, p);
        if (expected <= 1e-4 * E) continue;
        const double T = tables->Lookup(ion.species, kSilicon, E, p).T;
        EXPECT_NEAR(T / expected, 1.0, 0.03) << ion.name << " E=" << E << " p=" << p;
        ++compared;
      }
    }
  }
  EXPECT_GE(compared, 30);
}

// Gauss-Legendre sum of f over [a, b], n points per panel.
template <class F>
double Panel(F f, double a, double b, const std::vector<double>& x, const std::vector<double>& w) {
  double sum = 0.0;
  for (size_t k = 0; k < x.size(); ++k) sum += w[k] * f(a + (b - a) * x[k]);
  return sum * (b - a);
}

// S(E) = 2 pi integral of p T(E, p) dp below the interaction radius, by panels
// between the impact parameters of the grid (in ln p above the first one):
// the lookups are smooth inside each panel.
template <class RecoilEnergy>
double NuclearStopping(RecoilEnergy T) {
  std::vector<double> x, w;
  test::GaussLegendre01(12, x, w);
  double sum = Panel([&](double p) { return p * T(p); }, 0.0, kImpactGrid[0], x, w);
  for (int j = 0; j + 1 < kTableImpacts && kImpactGrid[j] < kInteractionRadius; ++j) {
    const double a = std::log(kImpactGrid[j]);
    const double b = std::log(std::min(kImpactGrid[j + 1], kInteractionRadius));
    sum += Panel([&](double u) { const double p = std::exp(u); return p * p * T(p); }, a, b, x, w);
  }
  return 2.0 * M_PI * sum;  // eV angstrom^2
}

// On and between the grid energies, the irregular wide intervals included.
TEST_F(NuclearLookup, NuclearStoppingOfTheLookupsAgreesWithThePotential) {
  for (const Ion& ion : kIons) {
    for (double E : {1e3, 1.7e3, 3e3, 5.2e3, 8.7e3, 1.5e4, 1.75e4, 3.3e4, 5e4, 9.1e4, 1.5e5, 1.75e5, 3e5, 5e5}) {
      const double lookups =
          NuclearStopping([&](double p) { return tables->Lookup(ion.species, kSilicon, E, p).T; });
      const double potential = NuclearStopping([&](double p) { return ion.pair.RecoilEnergy(E, p); });
      EXPECT_NEAR(lookups / potential, 1.0, 0.02) << ion.name << " E=" << E;
    }
  }
}

// Every lookup is a possible collision: all energies and impact parameters
// of the tables, the extrapolation below them included.
TEST_F(NuclearLookup, EveryLookupIsPhysical) {
  std::srand(4711);
  auto uniform = [] { return std::rand() / (RAND_MAX + 1.0); };
  for (const Ion& ion : kIons) {
    for (int n = 0; n < 200000; ++n) {
      const double E = 2.0 * std::pow(4e6, uniform());  // 2 eV to 8 MeV
      const double p = 5.0 * uniform();
      const NuclearCollision c = tables->Lookup(ion.species, kSilicon, E, p);
      ASSERT_GE(c.T, 0.0) << ion.name << " E=" << E << " p=" << p;
      ASSERT_GE(c.E1, 0.0) << ion.name << " E=" << E << " p=" << p;
      ASSERT_LE(c.E1, E) << ion.name << " E=" << E << " p=" << p;
      ASSERT_NEAR(c.E1 + c.T, E, 1e-12 * E) << ion.name << " E=" << E << " p=" << p;
      ASSERT_GE(c.cosRecoil, -1.0) << ion.name << " E=" << E << " p=" << p;
      ASSERT_LE(c.cosRecoil, 1.0) << ion.name << " E=" << E << " p=" << p;
      ASSERT_LE(c.x1, 0.0) << ion.name << " E=" << E << " p=" << p;
    }
  }
}

}  // namespace
}  // namespace morvex
