// Joining the final depth profiles of the parts of a split dose: the parts of
// one implant are added species by species on the depth grid of the deepest
// part and written as one profile per implant and species. An implant that
// was not split passes through unchanged.
#pragma once

#include <string>
#include <vector>

#include "core/exit_status.h"

namespace morvex {

// One simulation of the run, as the join sees it.
struct JoinedSimulation {
  std::vector<int> species;  // projectile species, in list order
  bool moreParts = false;    // the dose is split and the next simulation carries its next part
};

struct SplitDoseProfiles {
  std::string folder;  // the output folder
  std::string name;    // the base name of the profile files
  std::vector<JoinedSimulation> simulations;  // in run order
};

// Reads ".<name>SS_NN" (simulation SS, species NN), writes "<name>GG_NN"
// (implant GG). Reports on standard output; a part whose file is missing or
// holds no profile is reported and left out.
void JoinSplitting(const SplitDoseProfiles& run);

}  // namespace morvex
