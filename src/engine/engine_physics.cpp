#include "engine/engine_physics.h"

#include "core/check.h"
#include "engine/scattering.h"
#include "physics/inel.h"
#include "physics/path_loss.h"

namespace morvex {

namespace {

// No lattice atoms near the moving atom until a list is linked.
const List<Vector> kNoNearAtoms;
const List<Vector>* gNearAtoms = &kNoNearAtoms;

// The nuclear tables, the friction tables and the stopping of the process.
class TablePhysics final : public EnginePhysics {
 public:
  TwoBody Lookup(Scattering& scattering, int i, int j, double E, double p) override {
    const NuclearCollision c = scattering.nuclear.Lookup(i, j, E, p);
    return {c.x1, c.x2, c.cosRecoil, c.E1, c.T, c.inelastic};
  }
  double LocalLoss(double Z1, double M1, const Vector& P0, const Vector& d, double E0, double E1,
                   double L, double Z2, const Vector& O2, const Vector& A2, const Vector& D2,
                   const Vector& dout) override {
    return morvex::LocalLoss(Z1, M1, P0, d, E0, E1, L, Z2, O2, A2, D2, dout);
  }
  double PathLoss(const EDT* table, double Z1, double M1, const Vector& P0, const Vector& d,
                  double E0, double E1, double L, double Z2) override {
    MORVEX_CHECK_NAMED(table != nullptr, "density table of the layer", "engine_physics.cpp");
    return morvex::PathLoss(*table, Z1, M1, P0, d, E0, E1, L, Z2, *gNearAtoms);
  }
};

}  // namespace

EnginePhysics& ProcessPhysics() {
  static TablePhysics physics;
  return physics;
}

EnginePhysics* gEnginePhysics = &ProcessPhysics();

void LinkNearAtoms(const List<Vector>& nearAtoms) { gNearAtoms = &nearAtoms; }

}  // namespace morvex
