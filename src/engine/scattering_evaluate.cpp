// The two-body evaluation of one collision candidate.
#include <algorithm>
#include <cmath>

#include "core/atom.h"
#include "engine/engine_physics.h"
#include "engine/motion.h"
#include "engine/scattering.h"
#include "engine/target.h"

namespace morvex {

namespace {

// Below this impact parameter (angstrom) the recoil leaves along the path.
constexpr double kHeadOnImpact = 1e-07;
// Path distance given to a candidate abreast of or behind the projectile.
constexpr double kJustAhead = 1e-05;

double ZeroIfTiny(double v) { return std::fabs(v) < kLengthTolerance ? 0.0 : v; }

}  // namespace

void Scattering::Evaluate(EnginePhysics& physics, const List<Species>& species, Atom& A, Atom& P,
                          double& minDist) {
  const Vector d = P.Position - A.Position;
  const double along = Dot(d, A.Dir);
  // Rounding can make |d|^2 - s^2 a hair negative for a candidate on the path.
  const double b = std::sqrt(std::max(0.0, d.Norm2() - along * along));
  const double s = along <= 0.0 ? kJustAhead : along;
  const double E = A.Energy;

  const TwoBody t = physics.Lookup(*this, A.Element, P.Element, E, b);
  const double x2 = std::max(t.x2, kLengthTolerance);
  const double cosRecoil = std::clamp(t.cosRecoil, -1.0, 1.0);
  const double sin2 = 1.0 - cosRecoil * cosRecoil;

  const double dist = s + t.x1;
  if (dist < minDist) minDist = dist;

  // The recoil leaves towards the side where the target atom lies; the side
  // is the part of d across the path, which has length b.
  Vector u = A.Dir;
  if (b > kHeadOnImpact) u = cosRecoil * A.Dir + (std::sqrt(sin2) / b) * (d - along * A.Dir);

  const double scale = std::sqrt(SpeciesOf(species, P.Element).W * (t.T / E) / SpeciesOf(species, A.Element).W);
  Vector momentum = u * scale;
  momentum = {ZeroIfTiny(momentum.x), ZeroIfTiny(momentum.y), ZeroIfTiny(momentum.z)};

  P.Energy = t.T / E;
  P.Ghi = dist;
  P.ImpactParameter = b;
  P.Position = P.Position + x2 * A.Dir;
  P.Dir = momentum;
  P.InelasticLoss = t.inelastic;

  A.Energy = t.E1;
  A.Position = A.Position + dist * A.Dir;
  A.ImpactParameter = b;
}

}  // namespace morvex
