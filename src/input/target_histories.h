// Which damage each simulation of the run starts on: FreshTarget On starts an
// undamaged target, Off keeps what the earlier simulations left (the later
// parts of a split dose always keep it), and a previous damage file, read at
// the start of every simulation, replaces either.
#pragma once

#include <string>

#include "core/list.h"
#include "input/implant_record.h"

namespace morvex {

// Sets the history of every entry of the final (split) simulation list, in
// run order; `previousDamageFile` is the file name, empty when none is given.
void TraceTargetHistories(List<ImplantRecord>& simulations, const std::string& previousDamageFile);

}  // namespace morvex
