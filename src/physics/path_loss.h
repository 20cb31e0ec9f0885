// Electronic loss along a straight flight path: the non-local stopping at the
// local electron density and the local velocity, summed over 30 points.
// Lengths in angstrom, energies in eV, masses in amu, densities in electrons per A^3.
#pragma once

#include <cmath>

#include "core/list.h"
#include "core/vector.h"
#include "physics/moving_path.h"
#include "physics/stopping.h"
#include "target/edt3d.h"

namespace morvex {

constexpr int kPathLossPoints = 30;

// Universal screening function at x = i / 200 (i < 998) of the reduced distance, for the
// potential energy of the moving atom near the lattice atoms.
class ReducedScreeningTable {
 public:
  static constexpr int kPointsPerUnit = 200;
  static constexpr int kPoints = 1000;
  ReducedScreeningTable();
  double operator()(double x) const {
    const int n = static_cast<int>(x * kPointsPerUnit);
    if (n >= kPoints - 2) return 0.0;
    return T[n] + (T[n + 1] - T[n]) * (x * kPointsPerUnit - n);
  }

 private:
  double T[kPoints];
};

extern const ReducedScreeningTable gReducedScreening;

// One electron radius (bohr) of an electron gas of density rho (electrons per A^3).
inline double OneElectronRadius(double rho) {
  return std::cbrt(0.23873241460667102 / rho) * 18897259885.789234 * 1e-10;
}

// The loss (eV) along the path of an atom, for any callable density(const Vector&),
// with the stopping of the layer it is in. Z2 is 0 for a free flight, else the
// atomic number of the first partner, whose screened field near the positions
// nearAtoms lowers the kinetic energy.
//
// The kinetic energy at point n (P0 + n s d, s = L / 30) is
//   Ek = E0 - s x (the stopping values of the earlier points) + (E1 - E0) n s / L - U,
// the energy already lost on this path, the prescribed change up to the point and
// the potential energy. A point with Ek < 0 or a density that is not positive adds nothing.
template <class DensityAt>
double PathLossWith(const DensityAt& density, const LayerStopping& stopping, const MovingPath& path, double Z2,
                    const List<Vector>& nearAtoms) {
  const double Z1 = path.Z1, M1 = path.M1, E0 = path.E0, E1 = path.E1, L = path.L;
  const LayerStopping at = stopping;  // a copy the loop keeps in registers
  const Vector& P0 = path.P0;
  const Vector& d = path.d;
  if (!(L > 0.0)) return 0.0;
  const double a = 0.4683766 / (std::pow(Z1, 0.23) + std::pow(Z2, 0.23));  // angstrom
  const double K = Z1 * Z2 * 1.60217733e-19 * 9e19;                          // eV angstrom
  const double s = L * 0.03333333333333333;
  const double f = std::sqrt(4.0028650643040303e-05 / M1);
  const bool nearField = Z2 != 0.0 && !nearAtoms.Empty();
  const Vector step = d * s;
  const double change = (E1 - E0) / kPathLossPoints;
  Vector P = P0;
  double Ssum = 0.0;
  for (int n = 0; n < kPathLossPoints; ++n, P += step) {
    double U = 0.0;
    if (nearField) {
      for (const Vector& q : nearAtoms) {
        const double r = (q - P).Norm();
        U += gReducedScreening(r / a) / r;
      }
      U *= K;
    }
    const double Ek = E0 - s * Ssum + change * n - U;
    if (!(Ek >= 0.0)) continue;
    const double rho = density(P);
    if (!(rho > 0.0)) continue;
    Ssum += at.Stopping(std::sqrt(Ek) * f, Z1, OneElectronRadius(rho));
  }
  return s * Ssum;
}

// The loss along a path through the crystal whose electron density is `table`;
// nearAtoms are the lattice atoms that the last partner search found near the atom.
double PathLoss(const EDT& table, const LayerStopping& stopping, const MovingPath& path, double Z2,
                const List<Vector>& nearAtoms);

}  // namespace morvex
