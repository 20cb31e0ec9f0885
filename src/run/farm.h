// The two roles of the program: the master that spawns workers through PVM and
// merges their batches, and the worker that simulates ions for ever.
#pragma once

namespace morvex {

// The whole program: decides the role and runs it; returns the exit status.
int RunProgram(int argc, char** argv);

}  // namespace morvex
