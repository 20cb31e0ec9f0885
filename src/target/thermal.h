// Thermal vibrations of the lattice: the half-normal quantile table that the
// partner search samples, and the Debye rms amplitude of every species.
#pragma once

#include "core/atom.h"
#include "core/list.h"

namespace morvex {

// Entries of the quantile table: entry k is the z > 0 with P(0 < Z < z) = k / 4097.
constexpr int kGaussEntries = 2048;
// Species slots of the amplitude table (index 0 unused).
constexpr int kThermalSlots = 104;

// Quantiles of the half-normal distribution; a displacement along one axis is
// kGaussQuantiles.z[trunc(u * 2048)] * amplitude[species] with a random sign.
struct GaussQuantiles {
  GaussQuantiles();
  double z[kGaussEntries];
};
extern const GaussQuantiles kGaussQuantiles;

// One-dimensional rms amplitude per species index (from 1), angstrom, at the
// temperature of the simulation under way.
struct ThermalTable {
  double amplitude[kThermalSlots] = {};
};

// Debye factor D(x) = phi(x) / x + 1/4 with x = TDebye / T, so that the mean
// square displacement is 3 hbar^2 D / (M k TDebye).
double DebyeFactor(double x);

// For every species of `atoms` with a positive Debye temperature, its
// amplitude at `temperature` (K) into TAmp and `table`.
// A temperature of 0 keeps the zero-point motion; a negative one (thermal
// vibrations off) makes every amplitude 0.
void ThermalAmplitudes(List<Species>& atoms, double temperature, ThermalTable& table);

}  // namespace morvex
