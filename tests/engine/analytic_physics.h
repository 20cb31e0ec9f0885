// Closed-form stand-ins for the nuclear tables and the electronic losses, for
// the engine's tests and benchmarks: an elastic two-body collision with a
// screened-Coulomb deflection (energy and momentum conserved exactly), a
// local loss falling with the distance of the partner, and a path loss
// proportional to the velocity.
#pragma once

#include <cmath>
#include <optional>

#include "core/atom.h"
#include "engine/engine_physics.h"
#include "engine/motion.h"

namespace morvex::test {

class AnalyticPhysics : public EnginePhysics {
 public:
  TwoBody Lookup(Scattering&, int i, int j, double E, double p) override {
    ++lookups;
    const Species& a = SpeciesOf(*species, i);
    const Species& b = SpeciesOf(*species, j);
    const double M1 = a.W, M2 = b.W;
    const double screening = 0.8853 * 0.529 / (std::pow(a.Z, 0.23) + std::pow(b.Z, 0.23));
    const double Ec = E * M2 / (M1 + M2);                  // centre-of-mass energy
    const double closest = a.Z * b.Z * 14.4 / Ec;         // angstrom
    // sin^2 of half the centre-of-mass deflection; 1 head-on.
    double s2 = 1.0;
    if (p > 0.0) {
      const double t = closest / (2.0 * p) * std::exp(-p / screening);
      s2 = t * t / (1.0 + t * t);
    }
    const double gamma = 4.0 * M1 * M2 / ((M1 + M2) * (M1 + M2));
    TwoBody r;
    r.T = gamma * E * s2;
    r.E1 = E - r.T;
    r.cosRecoil = std::sqrt(s2);  // recoil angle (pi - theta) / 2
    r.x1 = fixedX1 ? *fixedX1 : -0.5 * p * std::sqrt(s2);
    r.x2 = 0.3 * p * std::sqrt(s2);
    return r;
  }

  double LocalLoss(const MovingPath& path, const PartnerPath& partner, const Vector&) override {
    const double q =
        localScale * partner.Z2 * std::sqrt(path.E0 / path.M1) * std::exp(-(partner.O2 - path.P0).Norm());
    lossSum += q;
    return q;
  }

  double PathLoss(const EDT*, const MovingPath& path, double) override {
    const double q = path.E0 > 0.0 ? pathScale * std::sqrt(path.E0 / path.M1) * path.L : 0.0;
    lossSum += q;
    return q;
  }

  const List<Species>* species = nullptr;  // the run's species, set by the user
  double localScale = 0.01;  // eV per sqrt(eV/amu)
  double pathScale = 0.2;    // eV per angstrom per sqrt(eV/amu)
  std::optional<double> fixedX1;
  double lossSum = 0.0;
  long lookups = 0;
};

}  // namespace morvex::test
