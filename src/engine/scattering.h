// Holder of the nuclear scattering tables of every ordered species pair: the
// two-body evaluation of the collision engine reads its outcomes from here.
#pragma once

#include "physics/table3d.h"

namespace morvex {

struct Atom;
class EnginePhysics;

class Scattering {
 public:
  Scattering() = default;

  // Worker start-up: load (or convert) the tables of every ordered species pair;
  // a pair still missing is generated on its first lookup.
  void LoadTables() { nuclear.LoadAll(); }

  TBL nuclear;

  // Two-body evaluation of candidate P by projectile A with `physics` (engine/scattering_evaluate.cpp).
  void Evaluate(EnginePhysics& physics, const List<Species>& species, Atom& A, Atom& P, double& minDist);
};

}  // namespace morvex
