// Speed of the target model: the partner search in silicon, the density lookup,
// and the build of a silicon density table by superposition.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/atom.h"
#include "core/ranmar.h"
#include "target/crystal.h"
#include "target/edt1d.h"
#include "target/edt3d.h"
#include "target/thermal.h"

namespace {

using namespace morvex;

constexpr double kA = 5.431;

// Silicon with its thermal amplitude at 300 K, and the frame.
List<Species> gSpecies;
ThermalTable gThermal;
const CrystalFrame kFrame;

Crystal Silicon() {
  gSpecies.Clear();
  gSpecies.Add(Species("Si", 28.086, 14, 645.0));
  ThermalAmplitudes(gSpecies, 300.0, gThermal);
  Crystal c(1.5, 2.7155, Vector(kA, kA, kA), 0.1 + kLengthTolerance, 0.5);
  c.MakeIt1(0, 0, 0, FACE_CENTERED, 1, 1, 1.0);
  c.MakeIt1(0.25, 0.25, 0.25, FACE_CENTERED, 1, 1, 1.0);
  c.MakeCell(kA, kA, kA, 90, 90, 90);
  c.MakeNeighbors(0, 0, 0);
  c.MakeNeighbors(0.25, 0.25, 0.25);
  c.SetParameters(1.5, 2.7155, kA, kA, kA, 0.1 + kLengthTolerance, 0.5);
  return c;
}

// One search per iteration from a point near the origin atom along a random-like direction.
void BM_FindPartners(benchmark::State& state) {
  Crystal c = Silicon();
  RanmarState rng;
  Seed(rng, 1802, 9373);
  List<Atom> partners;
  List<Vector> near;
  const Vector d = Vector(0.91, 0.33, 0.25).Normalized();
  long found = 0;
  for (auto _ : state) {
    Atom a;
    a.Position = Vector(-0.8, 0.3, 0.2);
    a.Abs = a.Position;
    a.Dir = d;
    a.Ghi = 0.1 + kLengthTolerance;
    double b2;
    found += c.FindPartners(partners, a, b2, PartnerSearch{rng, gThermal, kFrame, -1e10, 1e10}, near);
    partners.Clear();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindPartners);

// Searches from points uniform over the cell along directions uniform over
// the sphere, as an ion meets the lattice off the channels; the same paths
// in every run.
void BM_FindPartnersRandomPaths(benchmark::State& state) {
  Crystal c = Silicon();
  RanmarState rng, paths;
  Seed(rng, 1802, 9373);
  Seed(paths, 17, 29);
  std::vector<Atom> atoms(1024);
  for (Atom& a : atoms) {
    a.Position = Vector((Uniform(paths) - 0.5) * kA, (Uniform(paths) - 0.5) * kA, (Uniform(paths) - 0.5) * kA);
    a.Abs = a.Position;
    CrystalFrame f;
    RandomRotation(paths, f);
    a.Dir = f.Z;
    a.Ghi = 0.1 + kLengthTolerance;
  }
  List<Atom> partners;
  List<Vector> near;
  long found = 0;
  size_t k = 0;
  for (auto _ : state) {
    Atom a = atoms[k++ % atoms.size()];
    double b2;
    found += c.FindPartners(partners, a, b2, PartnerSearch{rng, gThermal, kFrame, -1e10, 1e10}, near);
    partners.Clear();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindPartnersRandomPaths);

void BM_DensityLookup(benchmark::State& state) {
  EDT t;
  t.Init(kA, kA, kA, 112, 112, 112);
  for (int n = 0; n < 112 * 112 * 112; ++n) t.data[n] = 0.05 + 0.01 * (n % 17);
  RanmarState rng;
  Seed(rng, 1, 2);
  double x[1024];
  for (double& v : x) v = (Uniform(rng) - 0.5) * 40.0;
  double sum = 0.0;
  int i = 0;
  for (auto _ : state) {
    sum += t.Density(x[i & 1023], x[(i + 1) & 1023], x[(i + 2) & 1023]);
    ++i;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DensityLookup);

void BM_BuildIADS(benchmark::State& state) {
  const std::string dir = std::string(MORVEX_SOURCE_DIR) + "/Tables/";
  setenv("EDTDIR", dir.c_str(), 1);
  static EDT1D radial[11];
  radial[1].ReadTable("N14.den", 0);
  const std::string out = "/tmp/";
  for (auto _ : state) {
    Crystal c = Silicon();
    setenv("EDTDIR", out.c_str(), 1);
    BuildIADS(c, "morvex_bench_EDT_Si", radial);
    std::free(c.Density3D.data);
    setenv("EDTDIR", dir.c_str(), 1);
  }
  std::remove("/tmp/morvex_bench_EDT_Si.lit");
}
BENCHMARK(BM_BuildIADS)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
