// Finding the role of this process and making sure a PVM daemon runs.
#pragma once

namespace morvex {

// The parent task id of a spawned worker; a negative PVM code (no parent,
// or no daemon to ask) for the process that the user started.
int ParentTask();

// Starts a daemon when none answers, removing the address file that a
// killed daemon leaves behind (it would block every new start).
void EnsurePvmDaemon();

}  // namespace morvex
