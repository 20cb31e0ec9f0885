// Splitting of a simulation into sub-simulations of growing dose, so that the
// damage of the earlier doses is carried into the later ones.
#pragma once

#include "core/list.h"
#include "input/implant_record.h"

namespace morvex {

// Appends to `out` the sub-simulations of `entry` (its DoseSplitting set): the
// given dose distribution first, then steps of 1e14 growing tenfold, at most
// ten steps, up to the total dose. Ends the run with status 501 when a step
// exceeds the dose left.
void AppendDoseSteps(const ImplantRecord& entry, List<ImplantRecord>& out);

// Replaces every entry of `simulations` that has DoseSplitting set by its
// sub-simulations; the others stay as they are, in order.
void SplitDoses(List<ImplantRecord>& simulations);

}  // namespace morvex
