// Speed of the nuclear tables: generating one pair's table by trajectory
// integration, and lookups of collision outcomes as the engine makes them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "physics/collision_table.h"
#include "physics/table3d.h"

namespace {

// The 72 x 30 trajectories of one pair (the work of ComputeRow without its progress lines).
void BM_GenerateTable(benchmark::State& state, double Z1, double W1, double Z2, double W2) {
  morvex::gTC.Init(Z1, Z2, W1, W2, "none", 1, 0, 0);
  float out[morvex::kTableValues];
  for (auto _ : state) {
    for (int e = 0; e < morvex::kTableEnergies; ++e)
      for (int j = 0; j < morvex::kTableImpacts; ++j)
        morvex::gTC.Trajectory(morvex::kEnergyGrid[e], morvex::kImpactGrid[j], out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * morvex::kTableEnergies * morvex::kTableImpacts);
}
BENCHMARK_CAPTURE(BM_GenerateTable, B_on_Si, 5, 10.811, 14, 28.086)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GenerateTable, As_on_Si, 33, 74.9216, 14, 28.086)->Unit(benchmark::kMillisecond);

// Lookups at random energies (log-uniform, 10 eV to 8 MeV) and impact parameters (0 to 5 angstrom).
void BM_Lookup(benchmark::State& state) {
  morvex::TBL tbl;
  auto* table = static_cast<double*>(std::malloc(morvex::kTableBytes));
  for (int k = 0; k < morvex::kTableSize; ++k) table[k] = 0.001 * (k % 997) - 0.3;
  tbl.tables[0][0] = table;  // freed by the TBL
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
    const morvex::NuclearCollision c = tbl.Lookup(1, 1, E[i], p[i]);
    sum += c.T + c.E1 + c.x1 + c.x2 + c.cosRecoil;
    i = (i + 1) & (kQueries - 1);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Lookup);

}  // namespace
