#include "run/simulation.h"

namespace morvex {

void Simulation::PlotOnly() {}

}  // namespace morvex
