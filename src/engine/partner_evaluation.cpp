// The collision step as a whole and the choice of its simultaneous partners.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/check.h"
#include "engine/scattering.h"
#include "engine/target.h"

namespace morvex {

void Target::Init(const Vector& cellEdges, double interactionRadius, double ghiLimit,
                  double thresholdEnergy, double sd2, double temperature) {
  SetCell(cellEdges);
  InteractionRadius = interactionRadius;
  GhiLimit = kLengthTolerance + ghiLimit;
  ThresholdEnergy = thresholdEnergy;
  SD2 = sd2;
  Temperature = temperature;
}

void Target::SetCell(const Vector& cellEdges) {
  Cell = cellEdges == NullVector ? Vector(kSiliconCellEdge, kSiliconCellEdge, kSiliconCellEdge)
                                 : cellEdges;
  HalfCell = 0.5 * Cell;
}

// The nearest cell origin: for |x| < e the same as subtracting trunc(x / (e/2))
// cells, and still right for a step that crosses more than one cell.
Vector Target::Fold(const Vector& p) const {
  return {p.x - std::round(p.x / Cell.x) * Cell.x, p.y - std::round(p.y / Cell.y) * Cell.y,
          p.z - std::round(p.z / Cell.z) * Cell.z};
}

int Target::Collide(List<Atom>& finished, List<Atom>& moving, Scattering& scattering,
                    const EDT* density, const LayerRecord& layer) {
  Projectile = moving.Begin();
  double ratio = 0.0, sumT = 0.0;
  Vector displacement, newDir;
  const int n = Phase1(scattering, ratio, sumT, displacement, newDir);
  if (n == 0) return -1;
  PartnerTotal += n;
  const double Q = CollisionLoss(density, ratio * Projectile.Energy, displacement, newDir);
  const double r = ShareEnergy(ratio, sumT, Q);
  CreateRecoils(finished, moving, r, layer);
  Makecollision(finished, moving, displacement, newDir);
  Partners.Clear();
  return n;
}

int Target::Phase1(Scattering& scattering, double& ratio, double& sumT, Vector& displacement,
                   Vector& newDir) {
  const Vector shift = Projectile.Abs - Projectile.Position;  // absolute cell origin

  // A lattice site struck in the previous step is not struck again at once.
  if (!PreviousPartners.Empty()) {
    for (auto it = Candidates.begin(); it != Candidates.end();) {
      Atom& candidate = *it;
      ++it;
      const Vector site = candidate.Org + shift;
      bool repeated = false;
      for (const Vector& previous : PreviousPartners) {
        if ((previous - site).Norm2() < kSameSiteDistance * kSameSiteDistance) { repeated = true; break; }
      }
      if (repeated) {
        Candidates.Remove(&candidate);
        ++RepeatedPartners;
      }
    }
  }
  if (Candidates.Empty()) return 0;

  double minDist = 1e10;
  for (const Atom& candidate : Candidates) {
    Atom P = candidate;
    P.Org = P.Position + shift;  // absolute, thermally displaced
    Working = Projectile;
    scattering.Evaluate(*Physics, *SpeciesList, Working, P, minDist);
    P.Abs = P.Position + shift;
    Partners.Add(P);
  }
  PreviousPartners.Clear();

  // Partners struck within SD2 of the nearest collision act together.
  double window = minDist + SD2;
  window += std::fabs(window * kLengthTolerance);
  sumT = 0.0;
  Vector momentum = NullVector;
  double maxDist = -1e10;
  int k = Partners.NumberOfElements();
  auto candidate = Candidates.begin();
  for (Atom& P : Partners) {
    if (window > P.Ghi) {
      PreviousPartners.Add(candidate->Org + shift);
      maxDist = std::max(maxDist, P.Ghi);
      sumT += P.Energy;
      momentum += P.Dir;
    } else {
      P.Element = 0;
      --k;
    }
    ++candidate;
  }
  if (k < 1) Fatal(kNoPartnerStatus, "# Error: Target::Phase1, No targets atoms\n");

  // Momentum in units of the incoming one: what the partners do not take
  // stays with the projectile, whose mass is unchanged.
  Vector v = Projectile.Dir - momentum;
  if (std::fabs(v.x) < kLengthTolerance) v.x = 0.0;
  if (std::fabs(v.y) < kLengthTolerance) v.y = 0.0;
  if (std::fabs(v.z) < kLengthTolerance) v.z = 0.0;
  ratio = v.Norm2();
  newDir = v.Normalized();
  displacement = maxDist * Projectile.Dir;
  return k;
}

}  // namespace morvex
