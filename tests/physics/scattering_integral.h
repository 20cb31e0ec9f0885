// Reference for the collision tables: the classical scattering integral of a
// screened Coulomb potential, by Gauss-Legendre quadrature after substitutions
// that remove the turning-point singularity. Independent of the integrator.
#pragma once

#include <cmath>
#include <vector>

#include "physics/screening.h"

namespace morvex::test {

// Nodes and weights of n-point Gauss-Legendre on [0, 1].
inline void GaussLegendre01(int n, std::vector<double>& x, std::vector<double>& w) {
  x.assign(n, 0.0);
  w.assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    double z = std::cos(M_PI * (i + 0.75) / (n + 0.5));
    double dp = 1.0;
    for (int iter = 0; iter < 100; ++iter) {
      double p0 = 1.0, p1 = z;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (z * p1 - p0) / (z * z - 1.0);
      const double dz = p1 / dp;
      z -= dz;
      if (std::abs(dz) < 1e-15) break;
    }
    x[i] = 0.5 * (1.0 - z);
    w[i] = 1.0 / ((1.0 - z * z) * dp * dp);
  }
}

// A projectile (Z1, M1 amu) on a target atom at rest (Z2, M2 amu) in
// V(r) = K phi(r/a) / r with the universal screening function.
struct ScreenedCoulomb {
  double Z1, Z2, M1, M2;
  bool unscreened = false;  // bare Coulomb, to check the quadrature against Rutherford

  double K() const { return Z1 * Z2 * 1.60217733e-19 * 9e9 * 1e10; }  // eV angstrom, k = 9e9
  double A() const { return 0.4683766 / (std::pow(Z1, 0.23) + std::pow(Z2, 0.23)); }
  double V(double r) const { return K() * (unscreened ? 1.0 : ScreeningFunction(UNIVERSAL, r / A())) / r; }
  double HeadOnMaximum(double E) const { return 4.0 * M1 * M2 / ((M1 + M2) * (M1 + M2)) * E; }

  // Recoil energy (eV) for laboratory energy E (eV) and impact parameter p (angstrom).
  double RecoilEnergy(double E, double p) const {
    const double Ec = E * M2 / (M1 + M2);
    auto g = [&](double r) { return 1.0 - V(r) / Ec - (p / r) * (p / r); };
    // Distance of closest approach: g < 0 inside, > 0 outside.
    double lo = 1e-9, hi = 1e3;
    for (int i = 0; i < 200; ++i) {
      const double mid = std::sqrt(lo * hi);
      (g(mid) < 0.0 ? lo : hi) = mid;
    }
    const double r0 = hi;
    // theta = pi - 2 (p / r0) * integral_0^1 du / sqrt(g(r0/u)), and u = 1 - s^2.
    static std::vector<double> x, w;
    if (x.empty()) GaussLegendre01(48, x, w);
    constexpr int kPanels = 24;
    double sum = 0.0;
    for (int panel = 0; panel < kPanels; ++panel) {
      for (size_t k = 0; k < x.size(); ++k) {
        const double s = (panel + x[k]) / kPanels;
        const double u = 1.0 - s * s;
        sum += w[k] / kPanels * 2.0 * s / std::sqrt(g(r0 / u));
      }
    }
    const double theta = M_PI - 2.0 * (p / r0) * sum;
    const double half = std::sin(0.5 * theta);
    return HeadOnMaximum(E) * half * half;
  }
};

}  // namespace morvex::test
