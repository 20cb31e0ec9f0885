// Fluctuation of the electronic loss along a path. Each electron the path
// crosses adds Bohr's variance 4 pi (Z1 gamma)^2 e^4 for the ion's effective
// charge Z1 gamma (the stopping's own: the chosen model's stopping over the
// proton's, in the layer's mean electron gas), lowered at low velocity by
// Lindhard and Scharff's factor L(chi) / 2, chi = v^2 / (Z2 v0^2), with Z2 the
// layer's mean atomic number. A path that crosses more electrons (closer to
// the atoms, out of a channel) straggles more.
// Velocities in Bohr velocities, energies in eV, lengths in angstrom.
#pragma once

#include <vector>

#include "core/atom.h"
#include "core/random_variates.h"
#include "physics/stopping.h"

namespace morvex {

// 4 pi e^4 with e^2 = 14.399645 eV A: Bohr's variance per electron per A^2
// crossed by a unit charge, eV^2 A^2.
constexpr double kBohrVariancePerElectron = 4.0 * 3.14159265358979323846 * 14.399645 * 14.399645;

// Lindhard and Scharff's ratio of the straggling to Bohr's at chi = v^2 /
// (Z2 v0^2): (1.36 chi^1/2 - 0.016 chi^3/2) / 2, and Bohr's (1) where that reaches it.
double LindhardScharffFactor(double chi);

// The variance per electron crossed, tabulated per projectile and layer over
// the velocity; freed with the stopping tables at the end of a simulation.
class ElectronicStraggling {
 public:
  static constexpr double kVelocityStep = 0.005;  // Bohr velocities
  static constexpr int kPoints = 2000;            // up to 10 Bohr velocities; faster is computed

  // Variance (eV^2 per electron per A^2) of projectile Z1 at velocity v in the layer.
  double VariancePerElectron(double v, double Z1, const LayerStopping& layer);
  // The variance computed, without the table.
  static double ComputedVariance(double v, double Z1, const LayerStopping& layer);
  void FreeTables();

 private:
  std::vector<double> tables_[STP::kMaxZ][kMaxLayers];
};

// The electronic loss of a path drawn about its mean (eV), with the variance
// of the electrons it crossed (electrons per A^2) at the variance per electron:
// a gamma law, so the loss stays positive and its mean is the path's.
inline double StraggledLoss(RanmarState& rng, double meanLoss, double electronsCrossed, double variancePerElectron) {
  return PositiveVariate(rng, meanLoss, electronsCrossed * variancePerElectron);
}

}  // namespace morvex
