// The two roles of the program: the master that starts workers and merges
// their batches, and the worker that simulates ions for ever.
#pragma once

#include <csignal>
#include <ctime>

#include "farm/transport.h"
#include "simulation/simulation.h"

namespace morvex {

// Set while the master sets up (reads the input, prepares the tables): a
// stop signal then ends it at once, as no simulation has begun whose files
// the signal could wait for.
extern volatile std::sig_atomic_t gSettingUp;

// For a stop signal's handler: while the master sets up, says so on standard
// error and ends the process by the signal; otherwise returns.
void EndNowIfSettingUp(int signal);

// The whole program over PVM: decides the role and runs it; returns the exit
// status.
int RunProgram(int argc, char** argv);

// Runs the role that `transport` gives this process (the program started at
// `start`); returns the exit status: the master's at its end, 0 for a
// worker whose master has ended.
int RunFarm(Simulation& sim, int argc, char** argv, Transport& transport, std::time_t start);

}  // namespace morvex
