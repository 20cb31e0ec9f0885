// Random collision and flight steps of B, Si and As in silicon from 10 eV to
// 1 MeV, thermal vibrations on and off, each checked for the invariants of
// the engine: energy balance, unit directions, finite values and the state
// tables. The physics is whatever the fixture installs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/crystal_frame.h"
#include "engine/engine_fixture.h"
#include "engine/motion.h"

namespace morvex::test {

inline bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline bool Finite(const Atom& a) {
  return Finite(a.Position) && Finite(a.Abs) && Finite(a.Org) && Finite(a.Dir) &&
         std::isfinite(a.Energy) && std::isfinite(a.Ghi) && std::isfinite(a.ImpactParameter) &&
         std::isfinite(a.Path) && std::isfinite(a.Time) && std::isfinite(a.MeanLateral) &&
         std::isfinite(a.MaxLateral);
}

inline bool Unit(const Vector& v) { return std::fabs(v.Norm() - 1.0) < 1e-12; }

inline bool InCell(const Vector& p, const Vector& cell) {
  const double eps = 1e-9;
  return std::fabs(p.x) <= 0.5 * cell.x + eps && std::fabs(p.y) <= 0.5 * cell.y + eps &&
         std::fabs(p.z) <= 0.5 * cell.z + eps;
}

class Random {
 public:
  explicit Random(unsigned seed) : gen_(seed) {}
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen_); }
  double Gauss(double sigma) { return std::normal_distribution<double>(0.0, sigma)(gen_); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
  Vector Direction() {
    Vector v;
    do v = Vector(Gauss(1), Gauss(1), Gauss(1)); while (v.Norm() < 1e-3);
    return v.Normalized();
  }
  // A unit vector across `dir`.
  Vector Across(const Vector& dir) {
    Vector v = Direction();
    v -= Dot(v, dir) * dir;
    return v.Norm() < 1e-6 ? Across(dir) : v.Normalized();
  }

 private:
  std::mt19937_64 gen_;
};

// Counts a broken invariant and reports the first few with their step.
#define VIOLATION(cond)                                                      \
  do {                                                                       \
    if (cond) {                                                              \
      if (violations++ < 5) ADD_FAILURE() << "step " << step << ": " #cond; \
    }                                                                        \
  } while (0)

struct CollisionCounts {
  int collisions = 0, recoils = 0, stopped = 0, excluded = 0;
  int charged = 0;  // collisions that gave the electrons energy
  long violations = 0;
};

struct FlightCounts {
  int exits[kNumberOfStates] = {};
  long violations = 0;
};

class InvariantTest : public EngineTest {
 protected:
  using EngineTest::EngineTest;

  // Silicon partners; arsenic takes the second site with this probability.
  double arsenicShare = 0.1;
  // Filled each step with the partners' positions, as the partner search fills
  // the lattice atoms near the moving atom.
  List<Vector> nearAtoms;

  // `steps` collision steps with one to four candidates ahead of the atom; the
  // layer's electron density is `density`.
  CollisionCounts RunCollisionSteps(int steps, unsigned seed, const EDT* density) {
    static const int kProjectiles[] = {kBoron, kSilicon, kArsenic};
    Random rnd(seed);
    CollisionCounts c;
    long& violations = c.violations;
    for (int step = 0; step < steps; ++step) {
      const bool thermal = step % 2 == 0;
      const int element = kProjectiles[step % 3];
      const double energy = std::pow(10.0, rnd.Uniform(1.0, 6.0));  // 10 eV to 1 MeV
      const Vector dir = rnd.Direction();
      const Vector position(rnd.Uniform(-2.7, 2.7), rnd.Uniform(-2.7, 2.7), rnd.Uniform(-2.7, 2.7));
      const Vector cellOrigin(5.431 * rnd.Int(2, 200), 5.431 * rnd.Int(-20, 20), 5.431 * rnd.Int(-20, 20));
      Atom ion = Ion(element, energy, dir, position, cellOrigin + position);
      const bool recoil = rnd.Uniform(0, 1) < 0.3;
      if (recoil) ion.State = SECONDARY_PROJ;
      ion.Weight = 1.0;
      ion.Time = ion.StartTime = rnd.Uniform(0, 1e-13);

      engine.Candidates.Clear();
      nearAtoms.Clear();
      const int n = rnd.Int(1, 4);
      for (int i = 0; i < n; ++i) {
        const double along = rnd.Uniform(0.05, 3.0);
        const double b = i == 0 && rnd.Uniform(0, 1) < 0.05 ? 0.0 : rnd.Uniform(0.0, 2.7);
        const Vector lattice = position + along * ion.Dir + b * rnd.Across(ion.Dir);
        Vector displaced = lattice;
        if (thermal) displaced += Vector(rnd.Gauss(0.08), rnd.Gauss(0.08), rnd.Gauss(0.08));
        const int site = rnd.Int(0, 1);
        const int species = site == 1 && rnd.Uniform(0, 1) < arsenicShare ? kArsenic : kSilicon;
        engine.Candidates.Add(Candidate(species, site, displaced, lattice));
        nearAtoms.Add(displaced + cellOrigin);
      }
      // Now and then the first candidate's site was struck by the previous step.
      engine.PreviousPartners.Clear();
      if (rnd.Uniform(0, 1) < 0.05) engine.PreviousPartners.Add(engine.Candidates.First().Org + cellOrigin);

      moving.Clear();
      finished.Clear();
      moving.Add(ion);
      damage.displacedTotal = 0.0;
      const int32_t repeatedBefore = engine.RepeatedPartners;
      const int k = engine.Collide(finished, moving, scattering, density, layer);
      if (k == -1) {
        ++c.excluded;
        VIOLATION(engine.RepeatedPartners != repeatedBefore + 1 || moving.NumberOfElements() != 1);
        continue;
      }
      ++c.collisions;
      VIOLATION(k < 1 || k > n);

      // Where the projectile went: still moving at the head, or finished.
      Atom after;
      int firstRecoil = 2;
      if (finished.NumberOfElements() == 1) {
        after = finished.First();
        firstRecoil = 1;
        ++c.stopped;
        VIOLATION(after.State != (recoil ? INTERSTITIAL : IMPLANTED_ION));
        VIOLATION(after.Energy > engine.ThresholdEnergy);
      } else {
        after = moving.First();
        VIOLATION(after.State != ion.State || after.Energy <= engine.ThresholdEnergy);
        VIOLATION(!Unit(after.Dir));
      }
      VIOLATION(!Finite(after) || !InCell(after.Position, engine.Cell));
      VIOLATION(after.Collisions != 1 || after.Time < ion.Time);
      // All momentum given away (head-on, equal masses): no direction is left,
      // and the energy is 0 up to rounding.
      const bool atRest = after.Dir == NullVector && after.Energy <= 1e-9 * energy;
      VIOLATION(!Unit(after.Dir) && !atRest);

      // Energy: projectile + recoils with their displacement energies +
      // deposits + what the electrons took.
      double total = after.Energy + engine.ChargedLoss;
      int created = 0;
      int position1 = 0;
      for (const Atom& r : moving) {
        if (++position1 < firstRecoil) continue;
        ++created;
        const CrystalSite& s = layer.sites.Goto(r.Site + 1);
        const double Ed = r.Element == r.Element1 ? s.energy : s.energy2;
        total += r.Energy + Ed;
        VIOLATION(r.State != SECONDARY_PROJ || !Unit(r.Dir) || !Finite(r));
        VIOLATION(r.Energy <= engine.ThresholdEnergy || r.Weight != ion.Weight);
        VIOLATION(r.Time != ion.Time || !InCell(r.Position, engine.Cell));
      }
      c.recoils += created;
      const double deposits = damage.displacedTotal - created;  // see the fixture
      total += deposits;
      VIOLATION(deposits < -1e-9 * energy);
      VIOLATION(!(engine.ChargedLoss >= 0.0) || !std::isfinite(engine.ChargedLoss));
      if (engine.ChargedLoss > 0.0) ++c.charged;
      if (!(std::fabs(total - energy) <= 1e-9 * energy) && violations++ < 5) {
        ADD_FAILURE() << "step " << step << ": energy " << energy << " -> " << total << " element " << element;
      }
    }
    return c;
  }

  // `steps` free flights across the surfaces at 0 and 1000 angstrom and to rest.
  FlightCounts RunFlightSteps(int steps, unsigned seed, const EDT* density) {
    static const int kProjectiles[] = {kBoron, kSilicon, kArsenic};
    Random rnd(seed);
    const double front = 0.0, back = 1000.0;
    FlightCounts c;
    long& violations = c.violations;
    for (int step = 0; step < steps; ++step) {
      const int element = kProjectiles[step % 3];
      const double energy = std::pow(10.0, rnd.Uniform(0.5, 6.0));
      const Vector dir = rnd.Direction();
      const Vector position(rnd.Uniform(-2.7, 2.7), rnd.Uniform(-2.7, 2.7), rnd.Uniform(-2.7, 2.7));
      const Vector abs(rnd.Uniform(-8.0, 1008.0), rnd.Uniform(-50, 50), rnd.Uniform(-50, 50));
      Atom m = Ion(element, energy, dir, position, abs);
      m.Org = abs - 3.0 * rnd.Direction();
      m.State = rnd.Uniform(0, 1) < 0.5 ? PROJECTILE : SECONDARY_PROJ;
      m.ImpactParameter = rnd.Uniform(0, 1) < 0.8 ? rnd.Uniform(0.0, 2.7) : 0.0;
      m.Ghi = rnd.Uniform(0.0, 4.0);
      m.Weight = rnd.Uniform(0.1, 1.0);

      moving.Clear();
      finished.Clear();
      moving.Add(m);
      const double length = std::max(m.Ghi, engine.GhiLimit);
      const Vector displacement = length * m.Dir;
      const double loss = engine.FlightLoss(density, m, m.Abs, displacement);
      VIOLATION(!(loss >= 0.0) || !std::isfinite(loss));
      engine.IncrementPosition(finished, moving, front, back, density);

      const Atom after = moving.Empty() ? finished.First() : moving.First();
      const double depth = DepthOf(engine.Frame, m.Abs + displacement);
      const bool fromIon = m.State == PROJECTILE;
      int expected;
      double expectedEnergy = energy;
      if (depth < front - engine.InteractionRadius && m.ImpactParameter != 0.0) {
        expected = fromIon ? BACK_SCATTERED : SPUTTERED;
      } else if (depth <= back + engine.InteractionRadius) {
        expectedEnergy = energy - loss;
        expected = expectedEnergy > engine.ThresholdEnergy ? m.State
                                                            : (fromIon ? IMPLANTED_ION : INTERSTITIAL);
      } else {
        expected = fromIon ? OUTSIDE_ION : OUTSIDE_ATOM;
      }
      ++c.exits[after.State];
      VIOLATION(after.State != expected);
      VIOLATION((expected == m.State) != (moving.NumberOfElements() == 1));
      VIOLATION(after.Energy != expectedEnergy);
      VIOLATION(!Finite(after) || !Unit(after.Dir) || !InCell(after.Position, engine.Cell));
      VIOLATION(after.Abs != m.Abs + displacement || after.FlightSteps != 1);
      const double dt = length / std::sqrt(energy / SpeciesOf(species, element).W) * 7.21958e-15;
      VIOLATION(std::fabs(after.Time - dt) > 1e-12 * dt);
      VIOLATION(after.MaxLateral < 0.0 || after.MeanLateral < 0.0);
    }
    return c;
  }
};

}  // namespace morvex::test
