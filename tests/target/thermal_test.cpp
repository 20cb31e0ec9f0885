#include "target/thermal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morvex {
namespace {

// Debye factor from its definition, phi(x) / x + 1/4 with
// phi(x) = (1/x) * integral_0^x t / (e^t - 1) dt, by Simpson's rule.
double DebyeFactorByQuadrature(double x) {
  const int n = 2000;
  const double h = x / n;
  auto f = [](double t) { return t == 0.0 ? 1.0 : t / std::expm1(t); };
  double sum = f(0.0) + f(x);
  for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * f(i * h);
  const double integral = sum * h / 3.0;
  return integral / (x * x) + 0.25;
}

// z > 0 with P(0 < Z < z) = p for a standard normal Z, by bisection on erf.
double HalfNormalQuantile(double p) {
  double lo = 0.0, hi = 10.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (0.5 * std::erf(mid / std::sqrt(2.0)) < p) lo = mid; else hi = mid;
  }
  return 0.5 * (lo + hi);
}

List<Species> SiliconAlone() {
  List<Species> atoms;
  atoms.Add(Species("Si", 28.086, 14, 645.0));
  return atoms;
}

TEST(Thermal, DebyeFactorMatchesItsIntegralOnBothBranches) {
  for (double x : {0.05, 0.5, 1.0, 2.0, 2.15, 2.16, 2.1600001, 2.5, 5.0, 20.0, 200.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(DebyeFactor(x), DebyeFactorByQuadrature(x), 1e-9 * DebyeFactorByQuadrature(x));
  }
  // The two forms meet at the switch point.
  EXPECT_NEAR(DebyeFactor(2.16), 0.5203673392, 1e-9);
  EXPECT_NEAR(DebyeFactor(std::nextafter(2.16, 3.0)), 0.5203673392, 1e-9);
}

TEST(Thermal, SiliconAmplitudes) {
  ThermalTable table;
  struct Case { double temperature, amplitude; };
  // Published forms: 300 K gives D = 0.52228; 0 K keeps the zero-point 1/4.
  for (const Case& c : {Case{300.0, 0.06477}, Case{0.0, 0.04481}, Case{-1.0, 0.0}}) {
    SCOPED_TRACE(c.temperature);
    List<Species> atoms = SiliconAlone();
    ThermalAmplitudes(atoms, c.temperature, table);
    EXPECT_NEAR(atoms.Begin().TAmp, c.amplitude, 5e-6);
    EXPECT_EQ(table.amplitude[1], atoms.Begin().TAmp);
  }
  const double zeroPoint = 12.063464 * std::sqrt(0.25 / (645.0 * 28.086));
  List<Species> atoms = SiliconAlone();
  ThermalAmplitudes(atoms, 0.0, table);
  EXPECT_DOUBLE_EQ(atoms.Begin().TAmp, zeroPoint);
}

TEST(Thermal, SpeciesWithoutDebyeTemperatureKeepsItsAmplitude) {
  ThermalTable table;
  List<Species> atoms;
  Species b("B", 11.0, 5, 0.0);
  b.TAmp = 0.123;
  atoms.Add(b);
  atoms.Add(Species("Si", 28.086, 14, 645.0));
  ThermalAmplitudes(atoms, 300.0, table);
  EXPECT_EQ(atoms.Goto(1).TAmp, 0.123);
  EXPECT_NEAR(atoms.Goto(2).TAmp, 0.06477, 5e-6);
  EXPECT_NEAR(table.amplitude[2], 0.06477, 5e-6);
}

TEST(Thermal, GaussTableIsTheHalfNormalQuantile) {
  ThermalTable table;
  List<Species> atoms = SiliconAlone();
  ThermalAmplitudes(atoms, 300.0, table);
  EXPECT_EQ(kGaussQuantiles.z[0], 0.0);
  EXPECT_NEAR(kGaussQuantiles.z[1], 0.00061, 2e-5);
  EXPECT_NEAR(kGaussQuantiles.z[kGaussEntries - 1], 3.377, 1e-3);
  for (int k = 1; k < kGaussEntries; ++k) {
    ASSERT_GT(kGaussQuantiles.z[k], kGaussQuantiles.z[k - 1]) << k;
    // The rational approximation is good to 4.5e-4.
    ASSERT_NEAR(kGaussQuantiles.z[k], HalfNormalQuantile(k / 4097.0), 4.6e-4) << k;
  }
}

TEST(ThermalDeath, EmptyAtomListStops) {
  ThermalTable table;
  // A fresh process: tables that earlier tests of this program keep would
  // otherwise turn the exit status into a leak report under the sanitizer.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  List<Species> none;
  EXPECT_EXIT(ThermalAmplitudes(none, 300.0, table), testing::ExitedWithCode(303 & 0xFF),
              "Atoms.NumberOfElements\\(\\) > 0");
}

}  // namespace
}  // namespace morvex
