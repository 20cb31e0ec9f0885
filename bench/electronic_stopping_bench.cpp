// Electronic stopping costs: table lookups, the loss along a 2 A flight in
// silicon (free and in a collision), and the making of the tables.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/list.h"
#include "core/ranmar.h"
#include "physics/inel.h"
#include "physics/path_loss.h"
#include "physics/stopping.h"
#include "simulation/simulation.h"
#include "target/edt3d.h"

namespace {

using namespace morvex;

// A fresh tables folder for the run of the benchmark program.
const std::string& TablesFolder() {
  static const std::string dir = [] {
    char templ[] = "/tmp/morvex-bench-XXXXXX";
    std::string d = std::string(mkdtemp(templ)) + "/";
    setenv("TABLES3DDIR", d.c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(getenv("TABLES3DDIR")); });
    return d;
  }();
  return dir;
}

// The stopping tables and friction tables of the benchmarks (large: kept off the stack).
STP& Tables() {
  static STP tables;
  return tables;
}
Inel& Friction() {
  static Inel friction;
  return friction;
}
constexpr double kRs0 = 1.85;

// "Our" stopping with ZBL ionization; layer 0 at RS0 1.85 bohr.
LayerStopping DefaultModels(int stopping = 2) {
  TablesFolder();
  Tables().SetModels(ElectronicModels{stopping, 0});
  return LayerStopping{&Tables(), 0, kRs0};
}

// Silicon cell (diamond, 5.431 A) with a density peaked on the atoms over a
// valence background, on the 112^3 grid of a superposition table.
const EDT& SiliconDensity() {
  static EDT table;
  if (table.Empty()) {
    const double a = 5.431;
    const int n = EDT::kIADSPoints;
    table.Init(a, a, a, n, n, n);
    const double sites[8][3] = {{0, 0, 0}, {0, .5, .5}, {.5, 0, .5}, {.5, .5, 0},
                                {.25, .25, .25}, {.25, .75, .75}, {.75, .25, .75}, {.75, .75, .25}};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
          const double p[3] = {-a / 2 + i * a / n, -a / 2 + j * a / n, -a / 2 + k * a / n};
          double rho = 0.02;
          for (const auto& s : sites) {
            double r2 = 0.0;
            for (int c = 0; c < 3; ++c) {
              double x = p[c] - s[c] * a;
              x -= a * std::round(x / a);
              r2 += x * x;
            }
            rho += 2.0 * std::exp(-r2 / 0.08);
          }
          table.Set(i, j, k, rho);
        }
    table.MakeLookup();  // as a table read or built for a run
  }
  return table;
}

void BM_StoppingLookup(benchmark::State& state) {
  const LayerStopping at = DefaultModels();
  at.Stopping(1.0, 5.0, 2.0);  // table made outside the timing
  RanmarState rng;
  Seed(rng, 1802, 9373);
  double v[1024], rs[1024];
  for (int i = 0; i < 1024; ++i) {
    v[i] = 0.05 + 1.5 * Uniform(rng);
    rs[i] = 1.0 + 3.0 * Uniform(rng);
  }
  double sum = 0.0;
  int i = 0;
  for (auto _ : state) {
    sum += at.Stopping(v[i], 5.0, rs[i]);
    i = (i + 1) & 1023;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoppingLookup);

// 15 keV boron, 2 A through the silicon cell; argument 1 adds a collision with four near atoms.
void BM_PathLossSilicon(benchmark::State& state) {
  const LayerStopping at = DefaultModels();
  const EDT& table = SiliconDensity();
  at.Stopping(1.0, 5.0, 2.0);
  List<Vector> near;
  const bool collision = state.range(0) != 0;
  if (collision) {
    near.Add(Vector(0.3, 1.2, 0.1));
    near.Add(Vector(1.1, -1.0, 0.4));
    near.Add(Vector(2.0, 0.5, -1.3));
    near.Add(Vector(-0.8, 0.2, 1.9));
  }
  const Vector d = Vector(1.0, 0.3, 0.2).Normalized();
  Vector P0(0.2, 0.4, 0.7);
  double sum = 0.0;
  for (auto _ : state) {
    sum += PathLoss(table, at, MovingPath{5.0, 10.8, P0, d, 15000.0, collision ? 14000.0 : 15000.0, 2.0},
                    collision ? 14.0 : 0.0, near);
    P0.x += 0.37;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathLossSilicon)->Arg(0)->Arg(1);

void BM_LocalLoss(benchmark::State& state) {
  DefaultModels();
  Friction().FFF(1.0, 5, 14);
  const Vector d(1.0, 0.0, 0.0), P0(-1.0, 0.4, 0.0), O2 = NullVector, A2(0.05, 0.0, 0.0);
  double sum = 0.0;
  for (auto _ : state)
    sum += LocalLoss(Friction(), MovingPath{5, 10.8, P0, d, 15000.0, 14000.0, 1.0}, PartnerPath{14, O2, A2, A2}, d);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalLoss);

// Making one stopping table (825000 model evaluations) and writing its file.
void BM_MakeStoppingTable(benchmark::State& state) {
  DefaultModels(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::filesystem::remove(Tables().FileName(15, kRs0));
    auto stp = std::make_unique<STP>();
    stp->SetModels(Tables().Models());
    benchmark::DoNotOptimize(stp->Table(15, 0, kRs0));
  }
}
BENCHMARK(BM_MakeStoppingTable)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReadStoppingTable(benchmark::State& state) {
  DefaultModels();
  { STP().Table(15, 0, kRs0); }
  for (auto _ : state) {
    auto stp = std::make_unique<STP>();
    benchmark::DoNotOptimize(stp->Table(15, 0, kRs0));
  }
}
BENCHMARK(BM_ReadStoppingTable)->Unit(benchmark::kMillisecond);

// Making one friction table (1000 entries, two screening integrals each) and writing its file.
void BM_MakeFrictionTable(benchmark::State& state) {
  DefaultModels();
  for (auto _ : state) {
    std::filesystem::remove(Inel::FileName(14, 33));
    auto inel = std::make_unique<Inel>();
    benchmark::DoNotOptimize(inel->Table(33, 14));
  }
}
BENCHMARK(BM_MakeFrictionTable)->Unit(benchmark::kMillisecond);

}  // namespace
