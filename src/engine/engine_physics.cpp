#include "engine/engine_physics.h"

#include "core/check.h"
#include "engine/scattering.h"
#include "physics/inel.h"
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
  if (medium_.pathRadii != nullptr) return PathLossInMedium(medium_.pathRadii, stopping_, path, Z2, nearAtoms_);
  MORVEX_CHECK_NAMED(table != nullptr, "density table of the layer", "engine_physics.cpp");
  return morvex::PathLoss(*table, stopping_, path, Z2, nearAtoms_);
}

}  // namespace morvex
