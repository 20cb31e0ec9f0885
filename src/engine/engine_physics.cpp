/*
 * Answers the engine through the nuclear tables, the friction tables and the layer's stopping.
 * PathLoss stores the electrons crossed by its path, and Straggle reads that value. Straggle must
 * therefore follow the PathLoss of the same path.
 */
#include "engine/engine_physics.h"

#include <cmath>

#include "core/check.h"
#include "engine/scattering.h"
#include "physics/inel.h"
#include "physics/electronic_straggling.h"
#include "physics/path_loss.h"

namespace morvex {

TwoBody TablePhysics::Lookup(Scattering& scattering, int i, int j, double E, double p) {
  const NuclearCollision c = scattering.nuclear.Lookup(i, j, E, p);
  return {c.x1, c.x2, c.cosRecoil, c.E1, c.T, c.inelastic};
}

double TablePhysics::LocalLoss(const MovingPath& path, const PartnerPath& partner, const Vector& dout) {
  return morvex::LocalLoss(friction_, path, partner, dout);
}

double TablePhysics::PathLoss(const EDT* table, const MovingPath& path, double Z2) {
  if (medium_.pathRadii != nullptr) {
    // In a random medium the electrons crossed per A^2 are the path length times the mean density;
    // a zero-length path crosses none.
    electronsCrossed_ = path.L > 0.0 ? path.L * medium_.meanDensity : 0.0;
    return PathLossInMedium(medium_.pathRadii, stopping_, path, Z2, nearAtoms_);
  }
  MORVEX_CHECK_NAMED(table != nullptr, "density table of the layer", "engine_physics.cpp");
  return morvex::PathLoss(*table, stopping_, path, Z2, nearAtoms_, &electronsCrossed_);
}

double TablePhysics::Straggle(double meanLoss, const MovingPath& path) {
  // The mean is kept without straggling, without electrons crossed, or for a mean loss that is not
  // positive; the negated comparisons also let NaN through unchanged.
  if (straggling_.variance == nullptr || !(electronsCrossed_ > 0.0) || !(meanLoss > 0.0)) return meanLoss;
  const double v = std::sqrt(path.E0 * kEnergyToBohrVelocity2 / path.M1);  // Bohr velocities
  const double perElectron = straggling_.variance->VariancePerElectron(v, path.Z1, stopping_);
  return StraggledLoss(*straggling_.rng, meanLoss, electronsCrossed_, perElectron);
}

}  // namespace morvex
