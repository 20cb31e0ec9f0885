// Draws per second of the uniform generator, the innermost random source.
#include <benchmark/benchmark.h>

#include "core/ranmar.h"

static void BM_Uniform(benchmark::State& state) {
  morvex::RanmarState s;
  morvex::Seed(s, 1802, 9373);
  double sum = 0.0;
  for (auto _ : state) sum += morvex::Uniform(s);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Uniform);
