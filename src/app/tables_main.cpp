// morvex-tables INPUT: reads the input as a worker does and prepares, ahead of
// a run, every table that the workers would otherwise build on first use, so
// that a farm of workers does not generate the same tables all at once.
#include <cstdio>

#include "core/atom.h"
#include "farm/usage.h"
#include "physics/inel.h"
#include "physics/stopping.h"
#include "physics/table3d.h"
#include "simulation/simulation.h"
#include "simulation/table_check.h"
#include "simulation/table_preparation.h"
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

}  // namespace
}  // namespace morvex

int main(int argc, char** argv) {
  using namespace morvex;
  HandleHelpAndMissingInput(argc, argv);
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

  PrepareTables(sim);
  return 0;
}
