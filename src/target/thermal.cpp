#include "target/thermal.h"

#include <cmath>

#include "core/check.h"

namespace morvex {

namespace {

// sqrt(3 hbar^2 / (amu k_B)) in angstrom sqrt(amu K).
constexpr double kAmplitudeConstant = 12.063464;
// Probability step of the quantile table, 1 / 4097.
constexpr double kGaussStep = 0.000244081034903588;
// Above this x the asymptotic form of the Debye integral is used.
constexpr double kSeriesLimit = 2.16;
constexpr double kPi2 = 9.869604401089358;

// Upper-tail normal quantile for the tail probability b (Abramowitz and Stegun 26.2.23).
double UpperTailQuantile(double b) {
  const double c = std::sqrt(-2.0 * std::log(b));
  return c - (2.515517 + 0.802853 * c + 0.010328 * c * c) /
                 (1.0 + 1.432788 * c + 0.189269 * c * c + 0.001308 * c * c * c);
}

}  // namespace

GaussQuantiles::GaussQuantiles() {
  z[0] = 0.0;
  double b = 0.5;
  for (int k = 1; k < kGaussEntries; ++k) {
    b -= kGaussStep;
    z[k] = UpperTailQuantile(b);
  }
}

const GaussQuantiles kGaussQuantiles;

double DebyeFactor(double x) {
  if (x > kSeriesLimit) {
    // Large x: the integral to infinity minus its exponentially small tail.
    double d = kPi2 / (6.0 * x * x) + 0.25;
    for (int n = 1; n <= 10; ++n) {
      const double nx = n * x;
      if (n > 1 && nx > 160.0) break;
      d -= std::exp(-nx) * (1.0 / nx) * (1.0 + 1.0 / nx);
    }
    return d;
  }
  // Small x: the Bernoulli series of t / (e^t - 1), integrated term by term.
  const double x2 = x * x;
  static constexpr double kOdd[] = {4.72411186696901e-06,    -9.185773074661964e-08,
                                    1.8978869988971e-09,     -4.0647616451442256e-11,
                                    8.921691020456452e-13,   -1.9939295860721074e-14,
                                    4.518980029619918e-16,   -1.035651761218247e-17};
  double d = 1.0 / x + x / 36.0 - x * x2 / 3600.0;
  double power = x * x2 * x2;  // x^5
  for (double coefficient : kOdd) {
    d += coefficient * power;
    power *= x2;
  }
  return d;
}

void ThermalAmplitudes(List<Species>& atoms, double temperature, ThermalTable& table) {
  MORVEX_CHECK_NAMED(atoms.NumberOfElements() > 0, "Atoms.NumberOfElements() > 0", "thermal.cpp");
  int index = 0;
  for (Species& s : atoms) {
    ++index;
    const double td = s.TDebye;
    if (td <= 0.0) continue;
    double d;
    if (temperature > 0.0) {
      d = DebyeFactor(td / temperature);
    } else if (temperature == 0.0) {
      d = 0.25;  // zero-point motion
    } else {
      d = 0.0;
    }
    const double u = kAmplitudeConstant * std::sqrt(d / (td * s.W));
    s.TAmp = u;
    if (index < kThermalSlots) table.amplitude[index] = u;
  }
}

}  // namespace morvex
