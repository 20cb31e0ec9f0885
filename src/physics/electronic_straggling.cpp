/*
 * Gives the electronic straggling variance per electron: the Bohr variance scaled by the squared
 * effective charge from the stopping tables and by the Lindhard-Scharff factor. Results are cached
 * per ion Z and layer as a velocity table, built on first use and interpolated linearly.
 */
#include "physics/electronic_straggling.h"

#include <algorithm>
#include <cmath>

namespace morvex {

double LindhardScharffFactor(double chi) {
  if (!(chi > 0.0)) return 0.0;
  const double root = std::sqrt(chi);
  // At chi = 1 this gives 0.5 × (1.36 − 0.016) = 0.672; large chi is held at 1.
  return std::min(0.5 * (1.36 * root - 0.016 * chi * root), 1.0);
}

double ElectronicStraggling::ComputedVariance(double v, double Z1, const LayerStopping& layer) {
  if (!(v > 0.0) || !(layer.meanZ2 > 0.0)) return 0.0;
  const double proton = ProtonStopping(v, layer.rs0);
  if (!(proton > 0.0)) return 0.0;
  // (Z1 gamma)^2: the stopping's effective charge squared in the layer's mean gas.
  const double charge2 = layer.tables->ModelStopping(v, Z1, layer.rs0, layer.rs0) / proton;
  return kBohrVariancePerElectron * charge2 * LindhardScharffFactor(v * v / layer.meanZ2);
}

double ElectronicStraggling::VariancePerElectron(double v, double Z1, const LayerStopping& layer) {
  const int z = static_cast<int>(Z1);
  const double x = v * (1.0 / kVelocityStep);
  // A Z or layer outside the cache, or a negative, non-finite or too-high velocity, is computed
  // directly and not cached.
  if (z < 0 || z >= STP::kMaxZ || layer.layer < 0 || layer.layer >= kMaxLayers || !(x >= 0.0 && x < kPoints - 1)) {
    return ComputedVariance(v, Z1, layer);
  }
  std::vector<double>& t = tables_[z][layer.layer];
  if (t.empty()) {
    t.resize(kPoints);
    for (int j = 0; j < kPoints; ++j) t[j] = ComputedVariance(j * kVelocityStep, z, layer);
  }
  const int j = static_cast<int>(x);
  return t[j] + (t[j + 1] - t[j]) * (x - j);
}

void ElectronicStraggling::FreeTables() {
  // Swapping with an empty vector frees the storage; the next lookup rebuilds that table.
  for (auto& row : tables_)
    for (auto& t : row) std::vector<double>().swap(t);
}

}  // namespace morvex
