// The end of a collision step: electronic loss, energy sharing, recoils and
// damage events, and the projectile's new state.
#include <algorithm>
#include <cmath>

#include "core/check.h"
#include "engine/engine_physics.h"
#include "engine/motion.h"
#include "engine/target.h"
#include "target/damage_profile.h"
#include "target/layer_record.h"

namespace morvex {

double Target::CollisionLoss(const EDT* density, double E1, const Vector& displacement,
                             const Vector& newDir) {
  const double L = displacement.Norm();
  const Vector u = L == 0.0 ? displacement : displacement / L;
  const Species& projectile = SpeciesAt(Projectile.Element);
  const MovingPath path{static_cast<double>(projectile.Z), projectile.W, Projectile.Abs, u, Projectile.Energy, E1, L};
  double Q = 0.0;
  double firstZ2 = 0.0;
  for (const Atom& partner : Partners) {
    if (partner.Element == 0) continue;
    const double Z2 = SpeciesAt(partner.Element).Z;
    if (firstZ2 == 0.0) firstZ2 = Z2;
    Q += Physics->LocalLoss(path, PartnerPath{Z2, partner.Org, partner.Abs, partner.Dir}, newDir);
  }
  Q += Physics->PathLoss(density, path, firstZ2);
  return Physics->Straggle(Q, path);
}

double Target::ShareEnergy(double ratio, double sumT, double Q) {
  const double E = Projectile.Energy;
  const double r = 1.0 / (ratio + sumT + Q / E);
  const double e = E * sumT * r + Q * r;  // to the partners and the electrons
  if (E >= e) {
    Working.Energy = E - e;
    ChargedLoss = Q * r;
    return r;
  }
  // Only by rounding: the partners and the electrons share all of E.
  Working.Energy = 0.0;
  ChargedLoss = Q * r * (E / e);
  return r * (E / e);
}

void Target::CreateRecoils(List<Atom>& /*finished*/, List<Atom>& moving, double r,
                           const LayerRecord& layer) {
  const double E = Projectile.Energy;
  const double depth = DepthOf(Frame, Working.Abs);
  const double w = Projectile.Weight;
  // The ion's own collisions anneal as its cascade does; a recoil's as the ion's recoils.
  const int cascade = Projectile.State == PROJECTILE ? Projectile.Element : 0;
  for (Atom& P : Partners) {
    if (P.Element == 0) continue;
    const double T = P.Energy * r * E;
    P.Energy = T;
    P.Dir.Normalize();

    // The basis site that generated the lattice atom gives its displacement energy.
    const CrystalSite* site = nullptr;
    int position = 0;
    for (const CrystalSite& s : layer.sites) {
      if (position++ == P.Site) { site = &s; break; }
    }
    MORVEX_CHECK_NAMED(site != nullptr, "partner Site within the layer's sites", "collision_outcome.cpp");
    const double Ed = P.Element == P.Element1 ? site->energy : site->energy2;

    if (T <= ThresholdEnergy + Ed) {
      Damage->Add({depth, w * T, 'I', w, Temperature, cascade});
      continue;
    }
    P.Position = Fold(P.Position);
    P.Energy = T - Ed;
    P.Ghi = GhiLimit;
    P.State = SECONDARY_PROJ;
    P.Weight = w;
    P.StartTime = P.Time = Projectile.Time;
    P.MeanLateral = P.MaxLateral = 0.0;
    Damage->Add({depth, w * T, 'B', w, Temperature, cascade});
    moving.Add(P);
  }
}

void Target::Makecollision(List<Atom>& finished, List<Atom>& moving, const Vector& displacement,
                           const Vector& newDir) {
  // The part of the path already searched that still lies ahead.
  const double o = Dot(Projectile.Dir, displacement);
  const double ahead =
      o >= Projectile.Ghi ? 0.0 : std::max(0.0, (Projectile.Ghi - o) * Dot(Projectile.Dir, newDir));

  Working.Dir = newDir;
  Working.Abs = Projectile.Abs + displacement;
  Working.Position = Fold(Projectile.Position + displacement);

  // Lattice sites of this step's partners must not be found again ahead.
  double beyond = -2.0;
  for (const Atom& partner : Partners) {
    if (partner.Element != 0) beyond = std::max(beyond, Dot(partner.Org - Working.Abs, newDir));
  }
  Working.Ghi = ahead + std::max(beyond, GhiLimit);

  const double length = displacement.Norm();
  Working.FlightSteps = 0;
  Working.Path += length;
  Working.Collisions += 1;
  if (std::isnan(Projectile.Energy)) {
    Projectile.Energy = 0.0;
    Working.Energy = 0.0;
  }
  AdvanceClock(Working, length, Projectile.Energy, SpeciesAt(Projectile.Element).W, BeamDir);

  if (Working.Energy <= ThresholdEnergy) {
    Finish(Working, IMPLANTED_ION, INTERSTITIAL, "# Error: Target::Makecollision, ");
    finished.Add(Working);
    moving.RemoveAt(1);
    return;
  }
  moving.Begin() = Working;
}

}  // namespace morvex
