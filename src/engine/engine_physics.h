// What the collision engine asks of the other subsystems in a step: the
// two-body result of the nuclear tables, the local inelastic loss of one
// partner and the electronic loss along a path. The engine holds the one it
// uses; tests and benchmarks give it their own.
#pragma once

#include "core/list.h"
#include "core/vector.h"
#include "physics/moving_path.h"

namespace morvex {

class EDT;
class ElectronicStraggling;
class Inel;
struct RanmarState;
class Scattering;
struct LayerStopping;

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
  // Local inelastic loss (eV) of one partner of a collision; the moving atom
  // leaves along the unit dout.
  virtual double LocalLoss(const MovingPath& path, const PartnerPath& partner, const Vector& dout) = 0;
  // Non-local loss (eV) along a straight path through the density table; Z2 is
  // the atomic number of the first partner, 0 for a free flight.
  virtual double PathLoss(const EDT* table, const MovingPath& path, double Z2) = 0;
  // The electronic loss of a step drawn about its mean (eV), the local and
  // path losses of `path`, whose path loss was the last one asked for.
  virtual double Straggle(double meanLoss, const MovingPath& /*path*/) { return meanLoss; }
};

// The medium of the current step as the path loss reads it: the one-electron
// radii of a random medium's points, or none for the layer's crystal (its density table).
struct StepMedium {
  const double* pathRadii = nullptr;  // bohr, one per point of a path
  double meanDensity = 0.0;           // electrons per A^3 of the medium's points
};

// Where the fluctuation of the electronic loss comes from: the variance per
// electron crossed and the generator of the draws; none without straggling.
struct StragglingSource {
  ElectronicStraggling* variance = nullptr;
  RanmarState* rng = nullptr;
};
inline constexpr StepMedium kCrystalStep{};

// The physics of a run: the nuclear tables, the friction tables of its target
// model, and the stopping of the layer the moving atom is in with the lattice
// atoms the partner search found near it and the medium of the step (all read
// at each call, as the atom moves on).
class TablePhysics final : public EnginePhysics {
 public:
  TablePhysics(Inel& friction, const LayerStopping& stopping, const List<Vector>& nearAtoms,
               const StepMedium& medium = kCrystalStep)
      : friction_(friction), stopping_(stopping), nearAtoms_(nearAtoms), medium_(medium) {}
  TwoBody Lookup(Scattering& scattering, int i, int j, double E, double p) override;
  double LocalLoss(const MovingPath& path, const PartnerPath& partner, const Vector& dout) override;
  double PathLoss(const EDT* table, const MovingPath& path, double Z2) override;
  double Straggle(double meanLoss, const MovingPath& path) override;
  void SetStraggling(const StragglingSource& source) { straggling_ = source; }

 private:
  Inel& friction_;
  const LayerStopping& stopping_;
  const List<Vector>& nearAtoms_;
  const StepMedium& medium_;
  StragglingSource straggling_;
  double electronsCrossed_ = 0.0;  // per A^2, by the last path
};

}  // namespace morvex
