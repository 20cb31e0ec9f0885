// Speed of the nuclear tables: generating one pair's table by trajectory
// integration, and lookups of collision outcomes as the engine makes them.
#include <benchmark/benchmark.h>

#include <memory>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/atom.h"
#include "physics/collision_table.h"
#include "physics/table3d.h"

namespace {

// The 72 x 30 trajectories of one pair (the work of ComputeRow without its progress lines).
void BM_GenerateTable(benchmark::State& state, double Z1, double W1, double Z2, double W2) {
  auto tc = std::make_unique<morvex::TC>();
  tc->Init(Z1, Z2, W1, W2, morvex::UNIVERSAL, 1);
  float out[morvex::kTableValues];
  for (auto _ : state) {
    for (int e = 0; e < morvex::kTableEnergies; ++e)
      for (int j = 0; j < morvex::kTableImpacts; ++j)
        tc->Trajectory(morvex::kEnergyGrid[e], morvex::kImpactGrid[j], out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * morvex::kTableEnergies * morvex::kTableImpacts);
}
BENCHMARK_CAPTURE(BM_GenerateTable, B_on_Si, 5, 10.811, 14, 28.086)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GenerateTable, As_on_Si, 33, 74.9216, 14, 28.086)->Unit(benchmark::kMillisecond);

// Lookups at random energies (log-uniform, 10 eV to 8 MeV) and impact
// parameters (0 to 5 angstrom), B on Si, in a table of a screened Coulomb
// collision on the real grids (the lookup takes its smooth paths as in a run).
void BM_Lookup(benchmark::State& state) {
  morvex::List<morvex::Species> species;
  species.Add(morvex::Species("B", 11.009, 5, 1480.0));
  species.Add(morvex::Species("Si", 28.086, 14, 645.0));
  const morvex::SpecificPotentials potentials;
  morvex::TBL tbl;
  tbl.Bind(species, potentials);
  auto* table = static_cast<double*>(std::malloc(morvex::kTableBytes));
  const double headOn = 4.0 * 11.009 * 28.086 / ((11.009 + 28.086) * (11.009 + 28.086));
  for (int e = 0; e < morvex::kTableEnergies; ++e) {
    for (int j = 0; j < morvex::kTableImpacts; ++j) {
      const double E = morvex::kEnergyGrid[e], p = morvex::kImpactGrid[j];
      const double reach = 5 * 14 * 14.4 / (E * 28.086 / (11.009 + 28.086));  // angstrom
      const double t = reach / (2.0 * p) * std::exp(-p / 0.2);
      const double s2 = t * t / (1.0 + t * t);
      double* v = table + e * morvex::kTableRow + j * morvex::kTableValues;
      v[0] = -0.1 * p * std::sqrt(s2);
      v[1] = 0.3 * p * std::sqrt(s2);
      v[2] = std::sqrt(s2);
      v[4] = headOn * E * s2;
      v[3] = E - v[4];
      v[5] = v[6] = 0.0;
    }
  }
  tbl.tables[0][1] = table;  // freed by the TBL
  constexpr int kQueries = 4096;
  std::vector<double> E(kQueries), p(kQueries);
  std::srand(12345);
  for (int i = 0; i < kQueries; ++i) {
    E[i] = 10.0 * std::pow(8.2e5, std::rand() / (RAND_MAX + 1.0));
    p[i] = 4.99 * std::rand() / (RAND_MAX + 1.0);
  }
  double sum = 0.0;
  int i = 0;
  for (auto _ : state) {
    const morvex::NuclearCollision c = tbl.Lookup(1, 2, E[i], p[i]);
    sum += c.T + c.E1 + c.x1 + c.x2 + c.cosRecoil;
    i = (i + 1) & (kQueries - 1);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Lookup);

}  // namespace
