// What the collision engine asks of the other subsystems in a step: the
// two-body result of the nuclear tables, the local inelastic loss of one
// partner and the electronic loss along a path. One object answers for the
// process; tests and benchmarks install their own.
#pragma once

#include "core/list.h"
#include "core/vector.h"

namespace morvex {

class EDT;
class Scattering;

// A tabulated two-body collision: x1 (angstrom, <= 0) places the collision
// point before the point of closest approach, x2 (angstrom) where the recoil
// starts along the incident line, the cosine of the recoil angle, the
// projectile's energy after (E1, eV), the recoil energy (T, eV) and the
// inelastic value of the table.
struct TwoBody {
  double x1 = 0.0, x2 = 0.0, cosRecoil = 1.0, E1 = 0.0, T = 0.0, inelastic = 0.0;
};

class EnginePhysics {
 public:
  virtual ~EnginePhysics() = default;
  // Projectile species i on target species j (1-based), energy E (eV),
  // impact parameter p (angstrom).
  virtual TwoBody Lookup(Scattering& scattering, int i, int j, double E, double p) = 0;
  // Local inelastic loss (eV) of one partner of a collision.
  virtual double LocalLoss(double Z1, double M1, const Vector& P0, const Vector& d, double E0,
                           double E1, double L, double Z2, const Vector& O2, const Vector& A2,
                           const Vector& D2, const Vector& dout) = 0;
  // Non-local loss (eV) along a straight path through the density table.
  virtual double PathLoss(const EDT* table, double Z1, double M1, const Vector& P0,
                          const Vector& d, double E0, double E1, double L, double Z2) = 0;
};

// The physics of the process: the nuclear tables, the friction tables and the stopping.
EnginePhysics& ProcessPhysics();

// The lattice atoms near the moving atom that the partner search fills and
// the path loss of a collision reads (the process physics only).
void LinkNearAtoms(const List<Vector>& nearAtoms);

// The physics the engine uses; the process physics unless replaced.
extern EnginePhysics* gEnginePhysics;

}  // namespace morvex
