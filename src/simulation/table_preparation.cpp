#include "simulation/table_preparation.h"

#include <cstdio>

#include "physics/inel.h"
#include "physics/stopping.h"
#include "physics/table3d.h"
#include "target/layers.h"

namespace morvex {

void PrepareTables(Simulation& sim) {
  std::fprintf(stderr, "# Nuclear scattering tables in %s\n", TablesDirectory());
  sim.scattering.nuclear.PrepareAll();
  // Read when present, else built by superposition and stored, as a worker's setup would.
  sim.model.geometry = SearchLengths(sim.params().interactionRadius, sim.params().ghiLimit, sim.params().simultaneousDistance);
  std::fprintf(stderr, "# Electron density tables in %s\n", DensityTablesDirectory());
  // The crystals are built anew with their tables; a set-up's crystals go first.
  sim.model.crystals.Clear();
  BuildLayers(sim.model, LayerBuild{.withTables = true, .verbose = false});
  sim.EnterLayer(0);
  MakeFrictionTables(sim.model.friction, sim.model.species);
  MakeStoppingTables(sim.model.stopping, sim.simulations, sim.model.species, sim.model.layers.NumberOfElements());
  std::fprintf(stderr, "# Tables ready.\n");
}

}  // namespace morvex
