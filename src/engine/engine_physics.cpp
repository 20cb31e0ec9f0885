#include "engine/engine_physics.h"

#include "core/check.h"
#include "engine/scattering.h"

namespace morvex {

namespace {

// The nuclear tables of the process; until the friction tables and the path
// loss are linked here, a collision step cannot be computed.
class TablePhysics final : public EnginePhysics {
 public:
  TwoBody Lookup(Scattering& scattering, int i, int j, double E, double p) override {
    const NuclearCollision c = scattering.nuclear.Lookup(i, j, E, p);
    return {c.x1, c.x2, c.cosRecoil, c.E1, c.T, c.inelastic};
  }
  double LocalLoss(double, double, const Vector&, const Vector&, double, double, double, double,
                   const Vector&, const Vector&, const Vector&, const Vector&) override {
    Missing("local inelastic loss");
  }
  double PathLoss(const EDT*, double, double, const Vector&, const Vector&, double, double, double,
                  double) override {
    Missing("electronic path loss");
  }

 private:
  [[noreturn]] static void Missing(const char* what) {
    ConsistencyFailure(what, "engine_physics.cpp: not linked to the collision engine");
  }
};

}  // namespace

EnginePhysics& ProcessPhysics() {
  static TablePhysics physics;
  return physics;
}

EnginePhysics* gEnginePhysics = &ProcessPhysics();

}  // namespace morvex
