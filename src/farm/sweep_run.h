// A sweep run: every case of a GRID in its own folder, each a run of the
// farm's program on all its workers, then the table of the results. A case
// whose summary.json exists is finished and kept, so an interrupted sweep
// goes on where it stopped.
#pragma once

#include <string>

namespace morvex {

struct SweepRequest {
  std::string gridPath;  // the GRID file
  std::string program;   // the farm's program (morvex) run for each case
  std::string folder;    // where cases/, png/ and the tables go; the `load` and Tables/ are taken from here
};

// Runs the sweep; throws SweepError with what failed and what to do.
void RunSweep(const SweepRequest& request);

}  // namespace morvex
