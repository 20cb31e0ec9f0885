/*
 * Builds the constant lookup tables that PathLossWith reads (screening over reduced distance,
 * Z^0.23 powers, one-electron radius by density) once at start-up, and adapts two density sources
 * to PathLossWith. A crystal's density table is read along the whole path in one call. A random
 * medium hands over radii already computed per layer, so no per-point conversion is done.
 */
#include "physics/path_loss.h"

#include "physics/screening.h"

namespace morvex {

const ReducedScreeningTable gReducedScreening;
const ScreeningPowerTable gScreeningPower;
const OneElectronRadiusTable gOneElectronRadius;

ReducedScreeningTable::ReducedScreeningTable() {
  for (int i = 0; i < kPoints; ++i) {
    // Entry i holds the screening at reduced distance i / 200, the step the lookup multiplies by.
    const double x = static_cast<double>(i) / kPointsPerUnit;
    T[i] = ScreeningFunction(UNIVERSAL, x);
  }
}

OneElectronRadiusTable::OneElectronRadiusTable() {
  for (int n = 0; n < kEntries; ++n) {
    // Entry n spans octave 2^(-24 + n / 128), sub-interval n % 128; for n = 128, from 2^-23 to
    // 2^-23 (1 + 1/128).
    const double octave = std::ldexp(1.0, kFirstExponent + n / kPerOctave);
    const double from = octave * (1.0 + static_cast<double>(n % kPerOctave) / kPerOctave);
    const double to = octave * (1.0 + static_cast<double>(n % kPerOctave + 1) / kPerOctave);
    entry_[n].rs = OneElectronRadius(from);
    // The change across the interval, scaled in the lookup by the fraction t in [0, 1).
    entry_[n].slope = OneElectronRadius(to) - entry_[n].rs;
  }
}

ScreeningPowerTable::ScreeningPowerTable() {
  for (int z = 0; z < kSize; ++z) P[z] = std::pow(static_cast<double>(z), 0.23);
}

double PathLoss(const EDT& table, const LayerStopping& stopping, const MovingPath& path, double Z2,
                const List<Vector>& nearAtoms, double* electronsCrossed) {
  // The table's lookup of a whole path, which fetches the points' memory ahead.
  struct TableDensity {
    const EDT& table;
    void Along(const Vector& p0, const Vector& step, int count, double* out) const {
      table.DensitiesAlong(p0.x, p0.y, p0.z, step.x, step.y, step.z, count, out);
    }
  };
  // Offering Along selects PathLossWith's whole-path branch, which also counts the electrons
  // crossed.
  return PathLossWith(TableDensity{table}, stopping, path, Z2, nearAtoms, electronsCrossed);
}

std::array<double, kPathLossPoints> MediumRadii(const double* mediumDensities) {
  std::array<double, kPathLossPoints> radii{};
  for (int n = 0; n < kPathLossPoints; ++n) {
    const double rho = mediumDensities[n];
    // A zero radius marks a point without density, which PathLossWith gives no stopping.
    radii[n] = rho > 0.0 ? gOneElectronRadius(rho) : 0.0;
  }
  return radii;
}

double PathLossInMedium(const double* mediumRadii, const LayerStopping& stopping, const MovingPath& path, double Z2,
                        const List<Vector>& nearAtoms) {
  struct MediumRadiiOf {
    const double* values;
    void Radii(double* out) const {
      for (int n = 0; n < kPathLossPoints; ++n) out[n] = values[n];
    }
  };
  return PathLossWith(MediumRadiiOf{mediumRadii}, stopping, path, Z2, nearAtoms);
}

}  // namespace morvex
