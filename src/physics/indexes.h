// The grids of the nuclear tables (projectile energy, impact parameter) and the
// bisection that finds the grid interval of a value.
#pragma once

#include "core/check.h"

namespace morvex {

constexpr int kTableEnergies = 72;
constexpr int kTableImpacts = 30;
constexpr int kTableValues = 7;  // values of one (energy, impact parameter) entry
constexpr int kTableRow = kTableImpacts * kTableValues;
constexpr int kTableSize = kTableEnergies * kTableRow;

// Twelve energies per decade from 10 eV, eV. Stored tables were computed on
// exactly these values, irregular points included.
inline constexpr double kEnergyGrid[kTableEnergies] = {
    10.0, 12.11527659, 14.67799268, 20.08546611, 21.5443469, 26.10157216,
    31.6227766, 38.31186849, 46.41588834, 56.23413252, 68.12920691, 82.54041852,
    100.0, 121.1527569, 146.7799268, 200.8546611, 215.443469, 261.0157216,
    316.227766, 383.1186849, 464.1588834, 562.3413252, 681.2920691, 825.4041852,
    1000.0, 1211.527569, 1467.799268, 2008.546611, 2154.43469, 2610.157216,
    3162.27766, 3831.186849, 4641.588834, 5623.413252, 6812.920691, 8254.041852,
    10000.0, 12115.27569, 14677.99268, 20085.46611, 21544.3469, 26101.57216,
    31622.7766, 38311.86849, 46415.88834, 56234.13252, 68129.20691, 82540.41852,
    100000.0, 121152.7569, 146779.9268, 200854.6611, 215443.469, 261015.7216,
    316227.766, 383118.6849, 464158.8834, 562341.3252, 681292.0691, 825404.1852,
    1000000.0, 1211527.569, 1467799.268, 2008546.611, 2154434.69, 2610157.216,
    3162277.66, 3831186.849, 4641588.834, 5623413.252, 6812920.691, 8254041.852};

// Impact parameters, angstrom.
inline constexpr double kImpactGrid[kTableImpacts] = {
    0.0005, 0.001, 0.005, 0.01, 0.03, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.6, 0.8, 1.0, 1.2,
    1.4, 1.6, 1.8, 2.0, 2.2, 2.4, 2.6, 2.8, 3.0, 3.2, 3.4, 3.6, 3.8, 4.0, 5.0};

// Index of the grid point at or below v: 0 below the grid (the first interval
// extrapolates), N-1 at or above the last point, and N-1 for NaN. The grid
// increases strictly, so an exact hit gives that point. The halving runs a
// fixed number of times without data-dependent branches: lookups come in
// random order and mispredicted jumps would cost more than the search.
template <int N>
inline int GridIndex(const double (&grid)[N], double v) {
  const double* base = grid;
  int n = N;
  while (n > 1) {
    const int half = n / 2;
    base = base[half] > v ? base : base + half;
    n -= half;
  }
  return static_cast<int>(base - grid);
}

// 1 / (grid[k + 1] - grid[k]): the interpolation weights cost a product, not a division.
template <int N>
struct InverseWidths {
  double w[N - 1];
  constexpr explicit InverseWidths(const double (&grid)[N]) : w() {
    for (int k = 0; k + 1 < N; ++k) w[k] = 1.0 / (grid[k + 1] - grid[k]);
  }
};
inline constexpr InverseWidths<kTableEnergies> kEnergyInverseWidth{kEnergyGrid};
inline constexpr InverseWidths<kTableImpacts> kImpactInverseWidth{kImpactGrid};

inline int EnergyIndex(double E) {
  const int index = GridIndex(kEnergyGrid, E);
  MORVEX_CHECK_NAMED(index >= 0 && index <= kTableEnergies - 1, "Index>=0&&Index<=72-1", "indexes.h");
  return index;
}

inline int ImpactIndex(double p) {
  const int index = GridIndex(kImpactGrid, p);
  MORVEX_CHECK_NAMED(index >= 0 && index <= kTableImpacts - 1, "Index>=0&&Index<=30-1", "indexes.h");
  return index;
}

}  // namespace morvex
