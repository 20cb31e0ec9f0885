// morvex-tables INPUT: reads the input as a worker does and prepares, ahead of
// a run, every table that the workers would otherwise build on first use, so
// that a farm of workers does not generate the same tables all at once.
#include <cstdio>

#include "core/atom.h"
#include "physics/inel.h"
#include "physics/stopping.h"
#include "physics/table3d.h"
#include "run/simulation.h"
#include "run/table_check.h"
#include "target/layers.h"

namespace morvex {
namespace {

void PrintSpecies(const List<Species>& species) {
  const int n = species.NumberOfElements();
  std::fprintf(stderr, "# %d species:", n);
  for (int i = 1; i <= n; ++i) {
    const Species& s = species.Goto(i);
    std::fprintf(stderr, " %s (Z=%d, %g amu)", s.SymbolText(), s.Z, s.W);
  }
  std::fprintf(stderr, "\n");
}

// Nuclear scattering tables of every ordered species pair.
void PrepareNuclearTables(Simulation& sim) {
  std::fprintf(stderr, "# Nuclear scattering tables in %s\n", TablesDirectory());
  sim.scattering.nuclear.PrepareAll();
}

// Electron density table of every layer, read when present, else built by
// superposition and stored, as a worker's setup would.
void PrepareDensityTables(Simulation& sim) {
  sim.model.geometry = SearchLengths(sim.params().interactionRadius, sim.params().ghiLimit, sim.params().simultaneousDistance);
  std::fprintf(stderr, "# Electron density tables in %s\n", DensityTablesDirectory());
  BuildLayers(sim.model, LayerBuild{.withTables = true, .verbose = false});
}

}  // namespace
}  // namespace morvex

int main(int argc, char** argv) {
  using namespace morvex;
  // Static: a run's state is too large for the stack.
  static Simulation sim;
  sim.SetDefaults();
  sim.ReadInput(argc, argv);
  PrintSpecies(sim.model.species);
  // Before a minute of nuclear tables: the folders and every radial density.
  CheckTablesBeforeWork(sim.model, {.who = "morvex-tables", .makeTablesFolder = true, .nothingDone = "No table was computed"});

  sim.model.stopping.SetModels(SelectElectronicModels(sim.params().Stopping, sim.params().Ionization, sim.params().Verbose));
  CheckStoppingSpecies(sim.model.species);
  CheckFrictionSpecies(sim.model.species);

  // One call per family of tables.
  PrepareNuclearTables(sim);
  PrepareDensityTables(sim);
  MakeFrictionTables(sim.model.friction, sim.model.species);
  MakeStoppingTables(sim.model.stopping, sim.simulations, sim.model.species, sim.model.layers.NumberOfElements());

  std::fprintf(stderr, "# Tables ready.\n");
  return 0;
}
