// The keyword table of the input file: every keyword with its value kind and
// the member, record field or table it fills, in the order of the report.
#pragma once

#include "input/implant_record.h"
#include "input/input.h"
#include "simulation/simulation.h"

namespace morvex {

// Registers all keywords with `in`: implant keywords fill `implant`, layer
// keywords the layer record of `s`. Sets the damage constants A and B to the
// values in force before the input (1.0 and 1e-21).
void RegisterKeywords(Input& in, Simulation& s, ImplantRecord& implant);

}  // namespace morvex
