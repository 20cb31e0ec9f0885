// Steps of a 15 keV boron ion in crystalline silicon: collision steps and
// free-flight steps per second, and the parts of their cost (partner search,
// nuclear table lookups, electronic loss). The nuclear tables hold a
// screened-Coulomb model on the real grids, so the lookup costs what it costs
// in a run; the stopping and friction tables are made once in a cache folder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "../tests/engine/analytic_physics.h"
#include "core/atom.h"
#include "core/crystal_frame.h"
#include "core/ranmar.h"
#include "engine/engine_physics.h"
#include "engine/scattering.h"
#include "engine/target.h"
#include "physics/indexes.h"
#include "physics/path_loss.h"
#include "physics/stopping.h"
#include "simulation/simulation.h"
#include "target/crystal.h"
#include "target/damage_profile.h"
#include "target/edt3d.h"
#include "target/layer_record.h"
#include "target/thermal.h"

namespace morvex {
namespace {

// Times the parts of a 15 keV boron ion's steps in silicon on one shared Bench, built lazily by
// TheBench. The Bench constructor builds a two-site silicon crystal, thermal amplitudes, a uniform
// valence density and the stopping models, and fills the nuclear tables from an analytic model.
// The Target engine is then wired to the physics, species and damage members. The order of the
// constructor's steps matters: TABLES3DDIR is set before any table is made, and the species exist
// before the thermal amplitudes and the nuclear binding use them. Every benchmark draws ions from
// the one shared rng, so the exact ions depend on which benchmarks ran before.
constexpr double kEnergy = 15000.0;  // eV

struct Bench {
  Crystal crystal{1.5, 2.7155, Vector(5.431, 5.431, 5.431), 0.1 + 2 * kLengthTolerance, 0.5};
  Scattering scattering;
  Target engine;
  LayerRecord layer;
  EDT density;
  List<Vector> nearAtoms;
  RanmarState rng;
  List<Species> species;
  DamageProfile damage;
  SpecificPotentials potentials;
  ThermalTable thermal;
  CrystalFrame frame;
  STP stp;
  Inel friction;
  // Members initialize in declaration order, so stopping points at an already built stp, and
  // physics binds friction, stopping and nearAtoms only after all three exist. Reordering these
  // fields would hand out references to unbuilt members.
  LayerStopping stopping{&stp, 0, 1.8};
  TablePhysics physics{friction, stopping, nearAtoms};

  // A new search object is made on each call, but it shares the bench's rng, thermal table and
  // frame.
  PartnerSearch Search() { return PartnerSearch{rng, thermal, frame, -1e9, 1e9}; }

  Bench() {
    // The folder persists across runs, so the stopping and friction tables are made once and read
    // afterwards. mkdir simply fails when the folder already exists.
    const std::string cache = "/tmp/morvex-bench-tables/";
    mkdir(cache.c_str(), 0755);
    setenv("TABLES3DDIR", cache.c_str(), 1);
    species.Add(Species("B", 11.0, 5, 519.0));
    species.Add(Species("Si", 28.086, 14, 519.0));
    ThermalAmplitudes(species, 300.0, thermal);
    char stoppingName[] = "Our ", ionization[] = "BK ";
    stp.SetModels(SelectElectronicModels(stoppingName, ionization, 0));
    scattering.nuclear.Bind(species, potentials);
    for (double x : {0.0, 0.25}) crystal.MakeIt1(x, x, x, 6, 2, 2, 1.0);
    crystal.MakeCell(5.431, 5.431, 5.431, 90, 90, 90);
    for (double x : {0.0, 0.25}) crystal.MakeNeighbors(x, x, x);
    crystal.SetParameters(1.5, 2.7155, 5.431, 5.431, 5.431, 0.1 + 2 * kLengthTolerance, 0.5);
    density.Init(5.431, 5.431, 5.431, 8, 8, 8);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) density.Set(i, j, k, 32.0 / 160.19);  // valence electrons
    FillNuclearTables();
    layer.sites.Add(CrystalSite(Vector(0, 0, 0), 2, 2, 1.0, 6, 15.0, 15.0));
    layer.sites.Add(CrystalSite(Vector(0.25, 0.25, 0.25), 2, 2, 1.0, 6, 15.0, 15.0));
    engine.Init(crystal.CellEdges, 2.7155, 0.1 + kLengthTolerance, 5.0, 0.5, 300.0);
    engine.BeamDir = UnitX;
    engine.Physics = &physics;
    engine.SpeciesList = &species;
    engine.Damage = &damage;
    Seed(rng, 1802, 9373);
    damage.Begin(DamageModel{100.0, 2, 0.06, 0.8, 4.99e-3, 0.15, 15.0, 1e11, 1.0}, true, "");
  }

  // Every ordered pair tabulated from the screened-Coulomb model on the grids.
  void FillNuclearTables() {
    test::AnalyticPhysics model;
    model.species = &species;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        auto* t = static_cast<double*>(std::malloc(kTableSize * sizeof(double)));
        for (int e = 0; e < kTableEnergies; ++e)
          for (int p = 0; p < kTableImpacts; ++p) {
            // Table slots 0 and 1 map to species numbers 1 and 2, which are B and Si in the order
            // they were added.
            const TwoBody c = model.Lookup(scattering, i + 1, j + 1, kEnergyGrid[e], kImpactGrid[p]);
            // Each energy row is kTableRow long and each impact entry holds kTableValues doubles.
            // The last two values are zeroed.
            double* v = t + e * kTableRow + p * kTableValues;
            v[0] = c.x1; v[1] = c.x2; v[2] = c.cosRecoil; v[3] = c.E1; v[4] = c.T; v[5] = v[6] = 0.0;
          }
        scattering.nuclear.tables[i][j] = t;
      }
  }

  // A 15 keV boron ion at a random point of the cell, in a random direction.
  Atom Ion() {
    Atom a;
    a.Element = a.Element1 = 1;
    // Each coordinate is uniform in [-2.7155, 2.7155), one cell centred on the origin.
    a.Position = Vector(Uniform(rng) - 0.5, Uniform(rng) - 0.5, Uniform(rng) - 0.5) * 5.431;
    a.Abs = a.Org = a.Position + Vector(200.0, 0, 0);
    Vector d;
    // Short random vectors are redrawn, so normalizing never divides by a near-zero norm.
    do d = Vector(Uniform(rng) - 0.5, Uniform(rng) - 0.5, Uniform(rng) - 0.5); while (d.Norm() < 0.1);
    a.Dir = d.Normalized();
    a.Energy = kEnergy;
    a.Ghi = engine.GhiLimit;
    a.State = PROJECTILE;
    return a;
  }
};

Bench& TheBench() {
  static Bench b;
  return b;
}

// One partner search ahead of a fresh ion.
void BM_PartnerSearch(benchmark::State& state) {
  Bench& b = TheBench();
  double b2 = 0.0;
  long found = 0;
  for (auto _ : state) {
    Atom ion = b.Ion();
    found += b.crystal.FindPartners(b.engine.Candidates, ion, b2, b.Search(), b.nearAtoms);
    // FindPartners fills engine.Candidates. Clearing it keeps the list from growing across
    // iterations and from leaking into the other benchmarks.
    b.engine.Candidates.Clear();
  }
  state.counters["partners/search"] = static_cast<double>(found) / state.iterations();
}

void BM_TableLookup(benchmark::State& state) {
  Bench& b = TheBench();
  double p = 0.0, sum = 0.0;
  for (auto _ : state) {
    // p sweeps from 0 to 2.7 in steps of 0.0137, about 197 impact parameters, then wraps back to
    // 0.
    p += 0.0137;
    if (p > 2.7) p = 0.0;
    sum += b.scattering.nuclear.Lookup(1, 2, kEnergy, p).T;
  }
  benchmark::DoNotOptimize(sum);
}

void BM_PathLoss(benchmark::State& state) {
  Bench& b = TheBench();
  double sum = 0.0;
  for (auto _ : state) {
    sum += b.engine.FlightLoss(&b.density, b.Ion(), Vector(200, 0, 0), Vector(1.2, 0.3, 0.1));
  }
  benchmark::DoNotOptimize(sum);
}

// A whole collision step (partner search not included): evaluation, local and
// path loss, sharing, recoils and damage events.
void BM_CollisionStep(benchmark::State& state) {
  Bench& b = TheBench();
  List<Atom> moving, finished;
  double b2 = 0.0;
  long steps = 0;
  for (auto _ : state) {
    // The reset and the search are kept out of the timing. Ions are redrawn until one finds at
    // least one partner, so Collide always has candidates.
    state.PauseTiming();
    moving.Clear();
    finished.Clear();
    b.engine.PreviousPartners.Clear();
    Atom ion = b.Ion();
    while (b.crystal.FindPartners(b.engine.Candidates, ion, b2, b.Search(), b.nearAtoms) == 0) {
      b.engine.Candidates.Clear();
      ion = b.Ion();
    }
    moving.Add(ion);
    state.ResumeTiming();
    // Only calls where Collide returns a positive count are counted as steps.
    steps += b.engine.Collide(finished, moving, b.scattering, &b.density, b.layer) > 0;
    b.engine.Candidates.Clear();
  }
  state.counters["collision steps/s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
}

void BM_FreeFlightStep(benchmark::State& state) {
  Bench& b = TheBench();
  List<Atom> moving, finished;
  moving.Add(b.Ion());
  for (auto _ : state) {
    Atom& m = moving.First();
    // m refers to the list's element itself. Restoring its energy and Ghi before each step keeps
    // every step starting from the same conditions, even though the ion keeps its moved position.
    m.Energy = kEnergy;
    m.Ghi = 1.5;
    b.engine.IncrementPosition(finished, moving, -1e9, 1e9, &b.density);
  }
  state.counters["flight steps/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PartnerSearch);
BENCHMARK(BM_TableLookup);
BENCHMARK(BM_PathLoss);
BENCHMARK(BM_CollisionStep);
BENCHMARK(BM_FreeFlightStep);

}  // namespace
}  // namespace morvex
