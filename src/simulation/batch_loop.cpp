// One ion through the target: launch, then, for the atom at the head of the
// moving list, one step at a time: split, damage turn, depth limit, layer,
// amorphous turn, partners, collide or fly, step limits. Finished atoms end in
// the results list, which is the batch the worker sends.
#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>

#include "core/check.h"
#include "core/exit_status.h"
#include "output/hist.h"
#include "simulation/simulation.h"
#include "target/damage_profile.h"
#include "target/layers.h"

namespace morvex {

namespace {

void AsMatrix(const CrystalFrame& R, double M[9]) {
  const Vector rows[3] = {R.X, R.Y, R.Z};
  for (int i = 0; i < 3; ++i) {
    M[3 * i] = rows[i].x;
    M[3 * i + 1] = rows[i].y;
    M[3 * i + 2] = rows[i].z;
  }
}

}  // namespace

void Simulation::RunBatch() {
  LaunchIon();
  while (!ion_.moving.Empty()) {
    ion_.atom = ion_.moving.Begin();
    ion_.currentSpecies = ion_.atom.Element;
    if (ion_.atom.State != PROJECTILE && params().LevelOfSimulation == 1) {
      // Recoils are not followed: the ion is done once no projectile is left.
      ion_.moving.Clear();
      crystal_.ResetOrientation();
      return;
    }
    const Atom atStart = ion_.atom;
    if (ion_.atom.State == PROJECTILE) SplitRareEvents();
    DamageTurn();
    if (AbandonTooDeep()) continue;
    FollowLayer();
    AmorphousTurn();
    SearchPartners();
    const Atom* headAtStart = &ion_.moving.Begin();
    CollideOrFly();
    engine.Candidates.Clear();
    LimitSteps(atStart, headAtStart);
  }
}

void Simulation::LaunchIon() {
  results.Clear();
  engine.PreviousPartners.Clear();
  ion_.mediumMemory.valid = false;

  Vector ionDirection = launch_.beamDirection.Normalized();
  DivergeDirection(random, ionDirection, params().DivType, launch_.divergence);

  if (params().Randomize != 0) {
    const double u1 = Uniform(random);
    const double u2 = Uniform(random);
    // A random point of the window on the surface plane, one unit back along the ion.
    const CrystalFrame& f = model.frame;
    ion_.launchPoint = u1 * launch_.windowB * f.Y + u2 * launch_.windowA * f.Z - ionDirection;
  }

  // The entry point folded into the cell around the crystal origin.
  const Vector& e = crystal_.CellEdges;
  auto fold = [](double p, double edge) {
    const double r = std::fmod(p, edge);
    const int n = static_cast<int>(r / (edge / 2.0));
    return r - n * edge;
  };
  const Vector& p = ion_.launchPoint;
  const Vector cellPosition(fold(p.x, e.x), fold(p.y, e.y), fold(p.z, e.z));

  LaunchProjectiles(cellPosition, ionDirection, DrawIonEnergy());

  // A damage turn of the last ion ends with it; a grain gets its orientation.
  if (ion_.rotated) crystal_.ResetOrientation();
  ion_.rotated = 0;
  if (layer.kind == POLYCRYSTALLINE) TurnCrystalAtRandom(true);
}

double Simulation::DrawIonEnergy() {
  // A percentage of the energy replaces the given spread.
  const double sigma =
      params().EnergyPercentage != 0.0 ? params().EnergyPercentage * launch_.energy * 0.01 : params().EnergySigma;
  switch (params().EnergySpread) {
    case 1:  // flat over one sigma
      return (Uniform(random) - 0.5) * sigma + launch_.energy;
    case 2: {  // Gaussian, polar method
      double a, b, s;
      do {
        const double u1 = Uniform(random);
        const double u2 = Uniform(random);
        a = 2.0 * u1 - 1.0;
        b = 2.0 * u2 - 1.0;
        s = b * b + a * a;
      } while (s >= 1.0 || s == 0.0);
      return std::sqrt(-2.0 * std::log(s) / s) * sigma * a + launch_.energy;
    }
    default:
      return launch_.energy;
  }
}

void Simulation::LaunchProjectiles(const Vector& cellPosition, const Vector& ionDirection, double ionEnergy) {
  double projectileMass = 0.0;  // amu
  for (int i = 0; i < launch_.projectileCount; ++i) projectileMass += model.species.Goto(launch_.projectiles[i]).W;
  // A molecular ion shares its energy by mass; the last species moves first.
  for (int i = 0; i < launch_.projectileCount; ++i) {
    const int species = launch_.projectiles[i];
    Atom a;
    a.Element = a.Element1 = static_cast<uint8_t>(species);
    a.Site = 0;
    a.Position = cellPosition;
    a.Element2 = 0;
    a.Fraction = 1.0;
    a.Abs = a.Org = ion_.launchPoint;
    a.Dir = ionDirection.Normalized();
    a.Energy = ionEnergy * model.species.Goto(species).W / projectileMass;
    a.Ghi = model.geometry.ghiLimit;
    a.ImpactParameter = 0.0;
    a.State = PROJECTILE;
    a.InelasticLoss = 0.0;
    a.SplitIndex = a.SplitReturn = 0;
    a.Weight = launch_.effectiveWeight;
    a.Collisions = a.FlightSteps = 0;
    a.Path = 0.0;
    a.StartTime = a.Time = 0.0;
    a.MeanLateral = a.MaxLateral = 0.0;
    ion_.atom = a;
    ion_.moving.InsertAt(1, a);
  }
}

void Simulation::TurnCrystalAtRandom(bool nearestBecomesCurrent) {
  CrystalFrame R;
  RandomRotation(random, R);
  if (nearestBecomesCurrent) crystal_.Current = crystal_.NearestSite(ion_.atom.Position);
  ion_.atom.Position -= crystal_.Current.Position;
  ion_.moving.Begin() = ion_.atom;
  // The atom turned around stands at the origin with its own surroundings.
  crystal_.CentreOn(crystal_.Current.Site);
  double M[9];
  AsMatrix(R, M);
  crystal_.Orient(M);
}

void Simulation::SplitRareEvents() {
  Atom& atom = ion_.atom;
  Hist& h = tallies.hist[ion_.currentSpecies];
  // Energy-triggered split: an ion slowed down early is copied, at most
  // `zones` times, while it is shallower than its share of the range.
  if (launch_.pE * launch_.energy > atom.Energy && h.zones > 0) {
    const double z = DepthOf(model.frame, atom.Abs);
    const int k = atom.SplitReturn / h.zones + 1;
    if (h.minDepth + (h.maxDepth - h.minDepth) * params().pX * k > z && atom.SplitReturn > -h.zones) {
      atom.Weight *= 0.5;
      atom.SplitReturn -= 1;
      ion_.moving.Begin() = atom;
      ion_.moving.InsertAt(1, atom);
    }
  }
  // Zone split: one copy at each threshold passed.
  const double d = params().REType != 0 ? atom.Path : DepthOf(model.frame, atom.Abs);
  if (atom.SplitIndex < h.zones && d > h.zoneDepth[atom.SplitIndex]) {
    atom.Weight *= 0.5;
    atom.SplitIndex += 1;
    ion_.moving.Begin() = atom;
    ion_.moving.InsertAt(1, atom);
  }
}

void Simulation::DamageTurn() {
  // Drawn in every step, so that the sequence does not depend on the damage.
  const double u = Uniform(random);
  const std::optional<double> f = tallies.damage.AmorphousFraction(DepthOf(model.frame, ion_.atom.Abs));
  const bool amorphousHere = f && *f > u;
  if (params().TurnedAmorphous == 0) {
    // A share f of the matter at this depth is amorphous: the step meets it with that chance.
    ion_.inAmorphizedCrystal = amorphousHere;
    return;
  }
  // Amorphous material keeps its random orientation from one close encounter
  // to the next, as in an amorphous layer; the crystal comes back where the
  // draw finds none.
  if (amorphousHere && ion_.partnerB2 < crystal_.MeanAtomicRadius2) {
    TurnCrystalAtRandom(ion_.collisionFound != 0);
    ++counters_.rotationCount;
    ion_.rotated = 1;
  } else if (!amorphousHere && ion_.rotated) {
    crystal_.ResetOrientation();
    ion_.rotated = 0;
  }
}

bool Simulation::AbandonTooDeep() {
  if (DepthOf(model.frame, ion_.atom.Abs) <= params().MaxDepth) return false;
  // A recoil stays a recoil: only projectiles become ion records.
  ion_.atom.State = ion_.atom.State == PROJECTILE ? ION_NOT_FOLLOWED : NOT_FOLLOWED;
  results.Add(ion_.atom);
  ion_.moving.RemoveAt(1);
  return true;
}

void Simulation::FollowLayer() {
  const double z = DepthOf(model.frame, ion_.atom.Abs);
  if (!LayerChangeNeeded(model.geometry, layer, z)) return;
  const int index = FindLayer(model.layers, z);
  if (index < 0) {
    std::ostringstream m;
    m << "MAIN.CPP: No layers found at " << FrameComponents(model.frame, ion_.atom.Abs) << "\n";
    Fatal(kNoLayerStatus, m.str());
  }
  EnterLayer(index);
}

void Simulation::EnterLayer(int index) {
  layer = model.layers.Goto(index + 1);
  crystal_ = model.crystals.Goto(index + 1);
  engine.SetCell(crystal_.CellEdges);
  // The stopping tables of a layer are made and named with its RS0.
  stopping_.layer = index;
  stopping_.rs0 = launch_.rs0Values[index];
  medium_ = static_cast<size_t>(index) < model.media.size() ? &model.media[static_cast<size_t>(index)] : nullptr;
  hasMediumRadii_ = medium_ != nullptr && medium_->PathDensities() != nullptr;
  ion_.mediumMemory.valid = false;  // its atoms belong to the layer left
  if (hasMediumRadii_) mediumRadii_ = MediumRadii(medium_->PathDensities());
  mediumDensity_ = hasMediumRadii_ ? medium_->MeanPathDensity() : 0.0;
  stopping_.meanZ2 = medium_ != nullptr ? medium_->MeanAtomicNumber(model.species) : stopping_.meanZ2;
}

void Simulation::AmorphousTurn() {
  if (params().TurnedAmorphous != 0 && layer.kind == AMORPHOUS && ion_.partnerB2 < crystal_.MeanAtomicRadius2) {
    TurnCrystalAtRandom(ion_.collisionFound != 0);
    ++counters_.rotationCount;
  }
}

bool Simulation::InRandomMedium() const {
  if (params().TurnedAmorphous != 0 || medium_ == nullptr) return false;
  return layer.kind == AMORPHOUS || ion_.inAmorphizedCrystal;
}

void Simulation::SearchPartners() {
  const PartnerSearch search{random, thermal_, model.frame, model.geometry.FrontSurface,
                             model.geometry.BackSurface};
  if (InRandomMedium()) {
    ion_.collisionFound = medium_->FindPartners(engine.Candidates, ion_.atom, ion_.partnerB2, search, ion_.nearAtoms,
                                                ion_.mediumMemory, engine.PreviousPartners);
    ion_.medium.pathRadii = hasMediumRadii_ ? mediumRadii_.data() : nullptr;
    ion_.medium.meanDensity = mediumDensity_;
  } else {
    ion_.collisionFound = crystal_.FindPartners(engine.Candidates, ion_.atom, ion_.partnerB2, search, ion_.nearAtoms);
    ion_.medium.pathRadii = nullptr;
  }
  ion_.moving.Begin() = ion_.atom;
}

void Simulation::CollideOrFly() {
  const EDT* density = &crystal_.Density3D;
  if (ion_.collisionFound != 0 && engine.Candidates.Begin().Element != 0) {
    if (engine.Collide(results, ion_.moving, scattering, density, layer) != -1) {
      ++counters_.stepCounts.collisions;
      return;
    }
  }
  engine.IncrementPosition(results, ion_.moving, model.geometry.FrontSurface, model.geometry.BackSurface, density);
  ++counters_.stepCounts.flights;
}

void Simulation::LimitSteps(const Atom& atStart, const Atom* headAtStart) {
  if (ion_.moving.Empty() || &ion_.moving.Begin() != headAtStart) return;
  if (atStart.Collisions <= params().MaxIterationsPerImplant && atStart.FlightSteps <= secondIterationLimit_) return;
  Atom& head = ion_.moving.Begin();
  head.State = atStart.State == PROJECTILE ? ION_NOT_FOLLOWED : NOT_FOLLOWED;
  results.Add(head);
  ion_.moving.RemoveAt(1);
}

}  // namespace morvex
