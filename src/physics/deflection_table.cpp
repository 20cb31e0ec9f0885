/*
 * Precomputes what the table lookup reads. The logs of both grids are built once at start-up. For
 * each grid point of a stored table it finds the deflection g, its slope in ln p and the ratio of
 * the stored recoil cosine to the elastic one. Points whose recoil energy lies outside (0, Tmax)
 * carry no angle and get no slope.
 */
#include "physics/deflection_table.h"

namespace morvex {

LogGrids::LogGrids() {
  for (int e = 0; e < kTableEnergies; ++e) lnE[e] = std::log(kEnergyGrid[e]);
  for (int e = 0; e + 1 < kTableEnergies; ++e) lnEInverseWidth[e] = 1.0 / (lnE[e + 1] - lnE[e]);
  for (int j = 0; j < kTableImpacts; ++j) lnP[j] = std::log(kImpactGrid[j]);
  for (int j = 0; j + 1 < kTableImpacts; ++j) {
    lnPWidth[j] = lnP[j + 1] - lnP[j];
    lnPInverseWidth[j] = 1.0 / lnPWidth[j];
  }
}

const LogGrids kLogGrids;

void MakeDeflectionTable(const double* t, double M1, double M2, DeflectionTable& d) {
  // Equal masses give 4M²/(2M)² = 1, so Tmax equals E; masses 1 and 3 give 12/16 = 0.75.
  d.headOn = 4.0 * M1 * M2 / ((M1 + M2) * (M1 + M2));
  for (int e = 0; e < kTableEnergies; ++e) {
    const double Tmax = d.headOn * kEnergyGrid[e];
    for (int j = 0; j < kTableImpacts; ++j) {
      const double* v = t + e * kTableRow + j * kTableValues;
      const double T = v[4];
      DeflectionPoint& q = d.points[e * kTableImpacts + j];
      q = DeflectionPoint();
      // Near head-on the integrated T can exceed Tmax by its error: no angle there.
      q.hasAngle = T > 0.0 && T < Tmax;
      if (q.hasAngle) q.g = std::log(Tmax / T - 1.0);
      q.hasRatio = T > 0.0;
      // The ratio is kept for any positive T, even where T reached Tmax and g is undefined.
      if (q.hasRatio) q.cosRatio = v[2] / std::sqrt(T / Tmax);
    }
    // Slopes from the neighbours that have an angle: the weighted three-point
    // derivative (exact for a parabola), one-sided at the ends of such a run.
    const double* lnP = kLogGrids.lnP;
    for (int j = 0; j < kTableImpacts; ++j) {
      DeflectionPoint& q = d.points[e * kTableImpacts + j];
      if (!q.hasAngle) continue;
      const DeflectionPoint* before = j > 0 && d.At(e, j - 1).hasAngle ? &d.At(e, j - 1) : nullptr;
      const DeflectionPoint* after = j + 1 < kTableImpacts && d.At(e, j + 1).hasAngle ? &d.At(e, j + 1) : nullptr;
      const double h0 = j > 0 ? lnP[j] - lnP[j - 1] : 0.0;
      const double h1 = j + 1 < kTableImpacts ? lnP[j + 1] - lnP[j] : 0.0;
      if (before != nullptr && after != nullptr) {
        const double s0 = (q.g - before->g) / h0, s1 = (after->g - q.g) / h1;
        // Each one-sided slope is weighted by the other interval's width: h0 = 1, h1 = 2, s0 = 3,
        // s1 = 6 give (6 + 6) / 3 = 4.
        q.slope = (h1 * s0 + h0 * s1) / (h0 + h1);
      } else if (before != nullptr) {
        q.slope = (q.g - before->g) / h0;
      } else if (after != nullptr) {
        q.slope = (after->g - q.g) / h1;
      }
    }
  }
}

}  // namespace morvex
