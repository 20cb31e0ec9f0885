// A silicon target with boron, silicon and arsenic, an engine set up as the
// setup does, the analytic physics (or another one a derived fixture
// installs) and a damage profile whose displaced
// count shows the deposited energies: with level 2, Kinchin-Pease 2 and a
// displacement energy of 1 eV, a deposit of w T adds w T and a recoil adds w.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "core/atom.h"
#include "core/crystal_frame.h"
#include "engine/analytic_physics.h"
#include "engine/scattering.h"
#include "engine/target.h"
#include "simulation/simulation.h"
#include "support/test_support.h"
#include "target/damage_profile.h"
#include "target/layer_record.h"

namespace morvex::test {

constexpr int kBoron = 1, kSilicon = 2, kArsenic = 3;

class EngineTest : public testing::Test {
 protected:
  EngineTest() : installed_(&physics) {}
  explicit EngineTest(EnginePhysics& installed) : installed_(&installed) {}

  void SetUp() override {
    species.Clear();
    species.Add(Species("B", 11.0, 5, 519.0));
    species.Add(Species("Si", 28.086, 14, 519.0));
    species.Add(Species("As", 74.92, 33, 285.0));
    physics.species = &species;
    layer.sites.Clear();
    layer.sites.Add(CrystalSite(Vector(0, 0, 0), kSilicon, kSilicon, 1.0, 6, 15.0, 15.0));
    layer.sites.Add(CrystalSite(Vector(0.25, 0.25, 0.25), kSilicon, kArsenic, 0.9, 6, 13.0, 20.0));
    engine = Target();
    engine.Init(Vector(5.431, 5.431, 5.431), 2.7155, 0.1 + kLengthTolerance, 5.0, 0.5, 300.0);
    engine.Physics = installed_;
    engine.SpeciesList = &species;
    engine.Damage = &damage;
    damage = DamageProfile();
    damage.Begin(DamageModel{100.0, 2, 0.06, 2.0, 1.0, 0.15, 1.0, 1e11, 1.0}, true, "");
  }

  // A projectile at the cell origin offset `position`, absolute `abs`.
  Atom Ion(int element, double energy, const Vector& dir, const Vector& position,
           const Vector& abs) const {
    Atom a;
    a.Element = a.Element1 = static_cast<uint8_t>(element);
    a.Position = position;
    a.Abs = a.Org = abs;
    a.Dir = dir.Normalized();
    a.Energy = energy;
    a.Ghi = engine.GhiLimit;
    a.State = PROJECTILE;
    return a;
  }

  // A candidate as the partner search gives it: displaced cell position,
  // undisplaced site in Org.
  static Atom Candidate(int element, int site, const Vector& displaced, const Vector& lattice,
                        int element1 = kSilicon) {
    Atom c;
    c.Element = static_cast<uint8_t>(element);
    c.Element1 = static_cast<uint8_t>(element1);
    c.Site = static_cast<uint8_t>(site);
    c.Position = displaced;
    c.Org = lattice;
    c.Weight = 1.0;
    return c;
  }

  List<Species> species;
  DamageProfile damage;
  AnalyticPhysics physics;
  TempDir dir;
  Target engine;
  Scattering scattering;
  LayerRecord layer;
  List<Atom> moving, finished;

 private:
  EnginePhysics* installed_;
};

}  // namespace morvex::test
