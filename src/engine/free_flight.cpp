// Free flight of a moving atom: straight ahead with its electronic loss, and
// the exits through the surfaces or to rest.
#include <algorithm>
#include <cmath>

#include "engine/engine_physics.h"
#include "engine/motion.h"
#include "engine/target.h"

namespace morvex {

void Target::IncrementPosition(List<Atom>& finished, List<Atom>& moving, double FrontSurface,
                               double BackSurface, const EDT* density) {
  Atom M = moving.Begin();
  const double step = std::max(M.Ghi, GhiLimit);
  const Vector displacement = step * M.Dir;
  const Vector start = M.Abs;
  const double length = displacement.Norm();
  M.Abs += displacement;
  M.Path += length;
  M.Position = Fold(M.Position + displacement);
  M.FlightSteps += 1;
  if (std::isnan(M.Energy)) M.Energy = 0.0;
  AdvanceClock(M, length, M.Energy, SpeciesAt(M.Element).W, BeamDir);

  const double depth = DepthOf(Frame, M.Abs);
  if (depth < FrontSurface - InteractionRadius && M.ImpactParameter != 0.0) {
    // Out through the front, once it has been through a collision.
    Finish(M, BACK_SCATTERED, SPUTTERED, "# Error: Target::IncrementPosition1, ");
  } else if (depth <= BackSurface + InteractionRadius) {
    M.Energy -= FlightLoss(density, M, start, displacement);
    if (M.Energy > ThresholdEnergy) {
      moving.Begin() = M;
      return;
    }
    Finish(M, IMPLANTED_ION, INTERSTITIAL, "# Error: Target::IncrementPosition, ");
  } else {
    // Out through the back.
    Finish(M, OUTSIDE_ION, OUTSIDE_ATOM, "Error: Target::IncrementPosition2, ");
  }
  finished.Add(M);
  moving.RemoveAt(1);
}

double Target::FlightLoss(const EDT* density, const Atom& atom, const Vector& start,
                          const Vector& displacement) {
  const double L = displacement.Norm();
  const Vector u = L == 0.0 ? displacement : displacement / L;
  const Species& s = SpeciesAt(atom.Element);
  // A flight has no partner and no prescribed change of energy.
  const MovingPath path{static_cast<double>(s.Z), s.W, start, u, atom.Energy, atom.Energy, L};
  return Physics->Straggle(Physics->PathLoss(density, path, 0.0), path);
}

}  // namespace morvex
