// Every table a run's workers read, made (or found and checked) once in one
// process before any worker starts, so that workers only read them and no two
// compute the same table. Used by the master and by morvex-tables.
#pragma once

#include "simulation/simulation.h"

namespace morvex {

// Nuclear scattering tables of every species pair, the electron density table
// of every layer, the friction and the stopping tables of the projectiles; one
// progress line per table on standard error. The stopping models must be set.
void PrepareTables(Simulation& sim);

}  // namespace morvex
