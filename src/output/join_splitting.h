// Joining the final depth profiles of the parts of a split dose: the parts of
// one implant are added species by species on the depth grid of the deepest
// part and written as one profile per implant and species. An implant that
// was not split passes through unchanged.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "core/exit_status.h"

namespace morvex {

// One simulation of the run, as the join sees it.
struct JoinedSimulation {
  std::vector<int> species;  // projectile species, in list order
  bool moreParts = false;    // the dose is split and the next simulation carries its next part
  unsigned int implants = 0; // the trajectories its final profile must count
  bool simulated = true;     // this run ended this simulation and wrote its final profile
  std::string name{};        // the base name of its profile files; empty: the run's
};

struct SplitDoseProfiles {
  std::string folder;  // the output folder
  std::string name;    // the base name of the profile files of a simulation that names none
  std::vector<JoinedSimulation> simulations;  // in run order
  std::time_t runStart = 0;  // a part written before this is an earlier run's
};

// Reads ".<name>SS_NN" (simulation SS, species NN), writes "<name>GG_NN"
// (implant GG), with the name of the simulation (of its last part for the
// joined file). Only profiles of this run are joined, each checked whole:
// its header (the trajectories of its simulation), 100 lines of four finite
// numbers, written since the run began. A part that fails is named with the
// reason on standard error and its implant is not joined (an older joined
// file of that name is removed, so that no earlier run's result stands for
// this one's); so is an implant none of whose parts this run simulated.
// Returns false when an implant this run began could not be joined.
bool JoinSplitting(const SplitDoseProfiles& run);

}  // namespace morvex
