// Electronic loss along a straight flight path: the non-local stopping at the
// local electron density and the local velocity, summed over 30 points.
// Lengths in angstrom, energies in eV, masses in amu, densities in electrons per A^3.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/list.h"
#include "core/vector.h"
#include "physics/moving_path.h"
#include "physics/stopping.h"
#include "target/edt3d.h"
#include "target/random_medium.h"

namespace morvex {

constexpr int kPathLossPoints = 30;
static_assert(kMediumDensityPoints == kPathLossPoints, "a random medium gives one density per point of a path");

// 0, 1, ... as doubles, so that a loop over the points needs no conversion.
constexpr auto kPointNumber = [] {
  std::array<double, kPathLossPoints> n{};
  for (int i = 0; i < kPathLossPoints; ++i) n[i] = i;
  return n;
}();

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

// Z^0.23 of the atomic numbers 0 to 103 (the screening length of a pair is
// 0.4684 A / (Z1^0.23 + Z2^0.23)); other Z are computed.
class ScreeningPowerTable {
 public:
  static constexpr int kSize = 104;
  ScreeningPowerTable();
  double operator()(double Z) const {
    const int z = static_cast<int>(Z);
    return z >= 0 && z < kSize && z == Z ? P[z] : std::pow(Z, 0.23);
  }

 private:
  double P[kSize];
};

extern const ScreeningPowerTable gScreeningPower;

// Cube root of a positive normal x: a first guess from the exponent bits, then
// three Halley steps (each triples the correct digits) to the last bits of a
// double; other x go to the library.
inline double CubeRoot(double x) {
  if (!(x >= 1e-300 && x <= 1e300)) return std::cbrt(x);
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = bits / 3 + 0x2A9F7893782DA1CEull;
  double y;
  std::memcpy(&y, &bits, sizeof y);
  for (int i = 0; i < 3; ++i) {
    const double y3 = y * y * y;
    y *= (y3 + 2.0 * x) / (2.0 * y3 + x);
  }
  return y;
}

// One electron radius (bohr) of an electron gas of density rho (electrons per A^3).
inline double OneElectronRadius(double rho) {
  return CubeRoot(0.23873241460667102 / rho) * 18897259885.789234 * 1e-10;
}

// rs of a density (electrons per A^3) from a table over 2^-24 to 2^16, 128
// intervals per octave, linear in the density within each: the relative
// error stays below 4e-6, (1/128)^2 / 18 at most; other densities are computed.
class OneElectronRadiusTable {
 public:
  static constexpr int kFirstExponent = -24;
  static constexpr int kOctaves = 40;
  static constexpr int kPerOctave = 128;  // the top 7 bits of the mantissa
  static constexpr int kEntries = kOctaves * kPerOctave;
  OneElectronRadiusTable();
  double operator()(double rho) const {
    std::uint64_t bits;
    std::memcpy(&bits, &rho, sizeof bits);
    const std::uint64_t index = (bits >> kFractionBits) - kFirstIndex;
    if (index >= static_cast<std::uint64_t>(kEntries)) return OneElectronRadius(rho);
    const double t = static_cast<double>(bits & ((std::uint64_t{1} << kFractionBits) - 1)) * 0x1p-45;
    return entry_[index].rs + t * entry_[index].slope;
  }

 private:
  static constexpr int kFractionBits = 45;  // mantissa bits below the table's 7
  static constexpr std::uint64_t kFirstIndex = static_cast<std::uint64_t>(1023 + kFirstExponent) * kPerOctave;
  struct Entry {
    double rs, slope;  // at the start of the interval, and its change across it
  };
  Entry entry_[kEntries];
};

extern const OneElectronRadiusTable gOneElectronRadius;

// Most lattice atoms whose screened field can reach a path; with more, all are summed.
constexpr int kMaxFieldAtoms = 32;

// Ratios of the loss a path would take without its own loss to the least
// kinetic energy on it, up to which one, or two, passes with the predicted
// loss give the sum of the points taken one after the other (to about
// ratio^2 / 40, or ratio^3 / 100, of the loss); above them, or with a kinetic
// energy that is not positive, the points are summed one after the other.
constexpr double kOnePassLimit = 0.02;
constexpr double kTwoPassLimit = 0.2;

// The loss (eV) along the path of an atom, for any callable density(const Vector&),
// with the stopping of the layer it is in. Z2 is 0 for a free flight, else the
// atomic number of the first partner, whose screened field near the positions
// nearAtoms lowers the kinetic energy.
//
// The kinetic energy at point n (P0 + n s d, s = L / 30) is
//   Ek = E0 - s x (the stopping values of the earlier points) + (E1 - E0) n s / L - U,
// the energy already lost on this path, the prescribed change up to the point and
// the potential energy. A point with Ek < 0 or a density that is not positive adds nothing.
//
// The points are independent but for the energy already lost, which is a small
// part of Ek on most paths: the stopping is taken once without it, then with
// the loss that pass predicts (once more where the loss is larger), so no
// point waits on the one before.
//
// electronsCrossed, when given, gets the electrons per A^2 that the path
// crosses (s times the densities of its points): what its loss straggles with.
template <class DensityAt>
double PathLossWith(const DensityAt& density, const LayerStopping& stopping, const MovingPath& path, double Z2,
                    const List<Vector>& nearAtoms, double* electronsCrossed = nullptr) {
  const double Z1 = path.Z1, M1 = path.M1, E0 = path.E0, E1 = path.E1, L = path.L;
  const LayerStopping at = stopping;  // a copy the loops keep in registers
  const Vector& P0 = path.P0;
  const Vector& d = path.d;
  if (electronsCrossed != nullptr) *electronsCrossed = 0.0;
  if (!(L > 0.0)) return 0.0;
  const double a = 0.4683766 / (gScreeningPower(Z1) + gScreeningPower(Z2));  // angstrom
  const double K = Z1 * Z2 * 1.60217733e-19 * 9e19;                          // eV angstrom
  const double s = L * 0.03333333333333333;
  const double f = std::sqrt(kEnergyToBohrVelocity2 / M1);
  const bool nearField = Z2 != 0.0 && !nearAtoms.Empty();
  const Vector step = d * s;
  const double change = (E1 - E0) / kPathLossPoints;

  // The density at each point (electrons per A^3); the first pass turns it
  // into the one-electron radius (bohr), 0 where there is no density. The
  // lookups are independent, so their memory loads overlap.
  double rs[kPathLossPoints];
  // A random medium gives the radii of its points at once.
  constexpr bool givesRadii = requires { density.Radii(rs); };
  if constexpr (givesRadii) {
    density.Radii(rs);
  } else if constexpr (requires { density.Along(P0, step, kPathLossPoints, rs); }) {
    density.Along(P0, step, kPathLossPoints, rs);
  } else {
    Vector P = P0;
    for (int n = 0; n < kPathLossPoints; ++n, P += step) rs[n] = density(P);
  }

  // The kinetic energy at each point before the path's own loss.
  double before[kPathLossPoints];
  for (int n = 0; n < kPathLossPoints; ++n) before[n] = E0 + change * kPointNumber[n];
  if (nearField) {
    // The screening table ends at (kPoints - 2) / kPointsPerUnit screening
    // lengths: an atom farther than that from every point of the path adds
    // exactly nothing, so only the others are summed.
    const Vector* field[kMaxFieldAtoms];
    int fieldAtoms = 0;
    bool allAtoms = false;
    const double reach = a * (ReducedScreeningTable::kPoints - 2) / ReducedScreeningTable::kPointsPerUnit;
    const double reach2 = reach * reach * (1.0 + 1e-9);
    const double last = s * (kPathLossPoints - 1);
    for (const Vector& q : nearAtoms) {
      const Vector w = q - P0;
      const double t = std::fmin(std::fmax(Dot(w, d), 0.0), last);
      if ((w - t * d).Norm2() > reach2) continue;
      if (fieldAtoms == kMaxFieldAtoms) {
        allAtoms = true;
        break;
      }
      field[fieldAtoms++] = &q;
    }
    // Most collision paths pass no atom closely enough to feel its field.
    Vector P = P0;
    for (int n = 0; (fieldAtoms > 0 || allAtoms) && n < kPathLossPoints; ++n, P += step) {
      double U = 0.0;
      if (allAtoms) {
        for (const Vector& q : nearAtoms) {
          const double r = (q - P).Norm();
          U += gReducedScreening(r / a) / r;
        }
      } else {
        for (int i = 0; i < fieldAtoms; ++i) {
          const double r = (*field[i] - P).Norm();
          U += gReducedScreening(r / a) / r;
        }
      }
      before[n] -= K * U;
    }
  }

  const double* table = at.TableFor(Z1);
  auto stoppingAt = [&](double Ek, double r) {
    return Ek >= 0.0 && r > 0.0 ? at.Interpolate(table, std::sqrt(Ek) * f, Z1, r) : 0.0;
  };

  // First pass: the stopping without the path's own loss, with its slope in
  // velocity where the table gave it; a point without kinetic energy or
  // density takes none.
  double S[kPathLossPoints], v[kPathLossPoints], slope[kPathLossPoints];
  bool tabulated[kPathLossPoints], moving[kPathLossPoints];
  double electrons = 0.0;  // per A^3, summed over the points
  for (int n = 0; n < kPathLossPoints; ++n) {
    if constexpr (!givesRadii) {
      electrons += rs[n] > 0.0 ? rs[n] : 0.0;
      rs[n] = rs[n] > 0.0 ? gOneElectronRadius(rs[n]) : 0.0;
    }
    moving[n] = (before[n] >= 0.0) & (rs[n] > 0.0);
    v[n] = moving[n] ? std::sqrt(before[n]) * f : 0.0;
  }
  if constexpr (!givesRadii) {
    if (electronsCrossed != nullptr) *electronsCrossed = s * electrons;
  }
  at.InterpolateAlong(table, Z1, {kPathLossPoints, v, rs, S, slope, tabulated});
  double lowest = before[0], sum = 0.0;
  for (int n = 0; n < kPathLossPoints; ++n) {
    if (!moving[n]) {
      S[n] = 0.0;
      slope[n] = 0.0;
      tabulated[n] = true;
    }
    lowest = before[n] < lowest ? before[n] : lowest;
    sum += S[n];
  }

  // Each further pass takes the loss the one before predicts up to each point.
  const double lossAhead = s * sum;
  const int passes = !(lowest > 0.0)                     ? 0
                     : lossAhead <= kOnePassLimit * lowest ? 1
                     : lossAhead <= kTwoPassLimit * lowest ? 2
                                                           : 0;
  double Ssum = 0.0;
  if (passes == 0) {
    for (int n = 0; n < kPathLossPoints; ++n) Ssum += stoppingAt(before[n] - s * Ssum, rs[n]);
    return s * Ssum;
  }
  if (passes == 1) {
    // The velocity changes by at most 1 %: the stopping follows the slope of
    // the first pass's cell (exact within the cell, off by the table's change
    // of slope beyond it, a few 1e-6 of the force at most).
    double lost = 0.0;  // the first pass's loss before the point, eV/A
    for (int n = 0; n < kPathLossPoints; ++n) {
      const double Ek = before[n] - s * lost;
      lost += S[n];
      Ssum += tabulated[n] ? S[n] + slope[n] * (std::sqrt(Ek) * f - v[n]) : stoppingAt(Ek, rs[n]);
    }
    return s * Ssum;
  }
  for (int pass = 0; pass < passes; ++pass) {
    double predicted[kPathLossPoints];
    double lost = 0.0;
    for (int n = 0; n < kPathLossPoints; ++n) {
      predicted[n] = s * lost;
      lost += S[n];
    }
    for (int n = 0; n < kPathLossPoints; ++n) S[n] = stoppingAt(before[n] - predicted[n], rs[n]);
  }
  for (double x : S) Ssum += x;
  return s * Ssum;
}

// The loss along a path through the crystal whose electron density is `table`;
// nearAtoms are the lattice atoms that the last partner search found near the
// atom; electronsCrossed, when given, gets the electrons per A^2 the path crosses.
double PathLoss(const EDT& table, const LayerStopping& stopping, const MovingPath& path, double Z2,
                const List<Vector>& nearAtoms, double* electronsCrossed = nullptr);

// The one-electron radii (bohr) of a random medium's points from its
// stratified densities (kPathLossPoints values, electrons per A^3); 0 where
// there is no density. Made once per layer, not per path.
std::array<double, kPathLossPoints> MediumRadii(const double* mediumDensities);

// The loss along a path through a random medium: its points take the
// radii of the medium's strata of density (MediumRadii), so every path
// samples the solid's whole distribution of densities.
double PathLossInMedium(const double* mediumRadii, const LayerStopping& stopping, const MovingPath& path, double Z2,
                        const List<Vector>& nearAtoms);

}  // namespace morvex
