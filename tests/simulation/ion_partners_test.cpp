// The collision partners along whole ion paths: an atom just struck is never
// struck again in the next collision step, and an ion meets the lattice atoms
// of the cylinder it sweeps, n pi b^2 per unit path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine_physics.h"
#include "simulation/ion_run_fixture.h"

namespace morvex::test {
namespace {

// The process physics, watched: the partners of each collision step (their
// thermally displaced absolute positions) as the local losses are asked for,
// each step closed by its path loss. A free flight asks for a path loss only.
class WatchedPhysics final : public EnginePhysics {
 public:
  explicit WatchedPhysics(EnginePhysics& run) : run_(run) {}
  TwoBody Lookup(Scattering& s, int i, int j, double E, double p) override { return run_.Lookup(s, i, j, E, p); }
  double LocalLoss(const MovingPath& path, const PartnerPath& partner, const Vector& dout) override {
    step_.push_back(partner.O2);
    return run_.LocalLoss(path, partner, dout);
  }
  double PathLoss(const EDT* table, const MovingPath& path, double Z2) override {
    if (!step_.empty()) {
      for (const Vector& p : step_) {
        for (const Vector& q : previous_) {
          if ((p - q).Norm() < kSameAtom) ++repeated;
        }
      }
      partners += static_cast<double>(step_.size());
      previous_.swap(step_);
      step_.clear();
    }
    return run_.PathLoss(table, path, Z2);
  }
  // A new ion: the engine forgets the partners of the last one.
  void NextIon() {
    previous_.clear();
    step_.clear();
  }

  // Half the nearest-neighbour distance of silicon (angstrom): the thermal
  // displacements of one atom in two steps differ by far less.
  static constexpr double kSameAtom = 1.17;
  long repeated = 0;
  double partners = 0;

 private:
  EnginePhysics& run_;
  std::vector<Vector> step_, previous_;
};

using IonPartners = IonRun;

TEST_F(IonPartners, AtomJustStruckIsNotStruckAgainAndPartnersFillTheSweptCylinder) {
  constexpr unsigned int kIons = 150;
  WatchedPhysics watched(sim->physics);
  EnginePhysics* const saved = sim->engine.Physics;
  Start(std::string(kSiliconTarget) +
        "ENERGY 15000\nTha 7\nPhi 22\nDivergence 0\nNumberOfImplants 1000\nDose 1e13\n"
        "AmorphizationDensity 1e40\nProjectiles 1 0\n");
  sim->engine.Physics = &watched;
  // Per ion: partners and path (angstrom), for the ratio and its error.
  std::vector<double> counts, paths;
  double before = 0;
  Run(kIons, [&](const List<Atom>& batch) {
    double path = 0;
    for (const Atom& a : batch) {
      if (IsIon(a)) path += a.Path;
    }
    counts.push_back(watched.partners - before);
    paths.push_back(path);
    before = watched.partners;
    watched.NextIon();
  });
  sim->engine.Physics = saved;

  EXPECT_EQ(watched.repeated, 0);
  EXPECT_GT(watched.partners, 1000 * kIons / 10);

  double n = 0, L = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    n += counts[i];
    L += paths[i];
  }
  const double density = n / L;  // partners per angstrom
  // Error of a ratio of sums over independent ions.
  Sample residual;
  for (size_t i = 0; i < counts.size(); ++i) residual.Add(counts[i] - density * paths[i]);
  const double error = residual.Sd() * std::sqrt(static_cast<double>(counts.size())) / L;
  // Eight atoms per cubic cell of silicon, within the interaction radius.
  const double expected = 8.0 / std::pow(5.431, 3) * M_PI * 2.7155 * 2.7155;
  EXPECT_NEAR(density, expected, 3.0 * error) << "error " << error;
  RecordProperty("partners_per_angstrom", std::to_string(density));
  RecordProperty("partners_per_angstrom_error", std::to_string(error));
}

}  // namespace
}  // namespace morvex::test
