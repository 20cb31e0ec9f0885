// How the recoil energy and the recoil cosine of a nuclear table are
// interpolated between its grid points. Between neighbouring impact parameters
// of the grid the recoil energy T falls by up to two orders of magnitude along
// a convex curve, so a straight line between grid values lies far above it.
// The lookup interpolates instead the centre-of-mass deflection
//   g = ln(Tmax / T - 1) = 2 ln cot(theta / 2),   Tmax = 4 M1 M2 / (M1 + M2)^2 E,
// which for a bare Coulomb collision is a straight line in ln p and which
// screening bends smoothly: cubic Hermite segments in ln p along a row of the
// table, linear in ln E between rows. The recoil cosine of an elastic
// collision is sqrt(T / Tmax); the stored cosine is followed as its ratio to that.
#pragma once

#include <cmath>
#include <cstdint>

#include "physics/indexes.h"

namespace morvex {

// What the lookup reads at one grid point besides the stored values.
struct DeflectionPoint {
  double g = 0.0;         // ln(Tmax / T - 1)
  double slope = 0.0;     // dg / d ln p, for the Hermite segments
  double cosRatio = 0.0;  // stored cosine / sqrt(T / Tmax)
  bool hasAngle = false;  // 0 < T < Tmax: g is defined
  bool hasRatio = false;  // T > 0: cosRatio is defined
};

// The deflections of one ordered species pair, on the grids of its table.
struct DeflectionTable {
  double headOn = 0.0;  // Tmax / E
  DeflectionPoint points[kTableEnergies * kTableImpacts];

  const DeflectionPoint& At(int e, int j) const { return points[e * kTableImpacts + j]; }
};

// Natural logarithms of the grids and the inverse widths of their intervals.
struct LogGrids {
  double lnE[kTableEnergies];
  double lnEInverseWidth[kTableEnergies - 1];
  double lnP[kTableImpacts];
  double lnPWidth[kTableImpacts - 1];
  double lnPInverseWidth[kTableImpacts - 1];
  LogGrids();
};
extern const LogGrids kLogGrids;

// Fills `d` from the stored table `t` (kTableSize values) of a projectile of
// mass M1 on a target atom of mass M2 (amu).
void MakeDeflectionTable(const double* t, double M1, double M2, DeflectionTable& d);

// Deflection g of energy row e at ln p, inside impact-parameter interval ip
// whose two ends both have an angle.
inline double RowDeflection(const DeflectionTable& d, int e, int ip, double lnp) {
  const DeflectionPoint& a = d.At(e, ip);
  const DeflectionPoint& b = d.At(e, ip + 1);
  const double h = kLogGrids.lnPWidth[ip];
  const double s = (lnp - kLogGrids.lnP[ip]) * kLogGrids.lnPInverseWidth[ip];
  const double s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * a.g + (s3 - 2 * s2 + s) * h * a.slope + (3 * s2 - 2 * s3) * b.g +
         (s3 - s2) * h * b.slope;
}

}  // namespace morvex
