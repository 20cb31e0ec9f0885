// The table folders and the radial densities a run needs, checked before any
// table is computed or any worker started: a missing one is named with the
// variable to set, instead of ending the workers one after the other.
#pragma once

#include "physics/target_model.h"

namespace morvex {

struct TableCheck {
  const char* who = "morvex";       // the program, for the messages
  bool makeTablesFolder = false;    // create a missing TABLES3DDIR folder (the table tool fills it)
  const char* nothingDone = "No worker was started";  // ends the message
};

// Ends the process (kCannotReadStatus) when a table folder (TABLES3DDIR,
// EDTDIR) is missing or cannot be read, or when a radial density that a
// layer's density table is to be made from is not in EDTDIR.
void CheckTablesBeforeWork(const TargetModel& model, const TableCheck& how);

}  // namespace morvex
