/*
 * Builds the command-line help text and ends the process for the two command lines that need no
 * input file. UsageText changes only the argument part of the first line by program name; the rest
 * of the text is the same for every program. HandleHelpAndMissingInput takes the program name from
 * argv[0] and returns only when argv[1] exists and is not a help request, so it belongs first in
 * main, before any input is read.
 */
#include "farm/usage.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/exit_status.h"

namespace morvex {

std::string UsageText(const std::string& program) {
  // Only the simulating programs have the plot-only mode.
  const std::string arguments = program == "morvex-tables" ? " INPUT\n" : " INPUT [1]\n";
  return "Usage: " + program + arguments +
         "\n"
         "  morvex INPUT          simulates the implants of INPUT on the hosts of the file \"load\" (PVM)\n"
         "  morvex INPUT 1        plot-only mode: replots the final profiles of an earlier run, no PVM\n"
         "  morvex-mpi INPUT      the same run on an MPI cluster (mpirun -np N morvex-mpi INPUT)\n"
         "  morvex-tables INPUT   makes every table INPUT needs, once, ahead of a run\n"
         "  tools/run.sh INPUT [RUNDIR]   installs, builds and runs INPUT in RUNDIR (default run/)\n"
         "  --help, -h            this text\n"
         "\n"
         "INPUT is a text file of keywords and values: energies in eV (or 15 keV, 1 MeV), depths and lengths in\n"
         "angstrom (10 A = 1 nm; or 5 nm), angles in degree, doses in ions/cm2. Results go to the folder\n"
         "D<INPUT's name> in the current folder.\n"
         "\n"
         "\"load\" (in the current folder): pairs of a host name and a number of workers, e.g. \"node1 4\".\n"
         "\n"
         "Environment:\n"
         "  TABLES3DDIR   folder of the collision, stopping and friction tables (default ./Tables/)\n"
         "  EDTDIR        folder of the electron densities, with the N01.den..N92.den of Tables/ (default ./Tables/)\n"
         "  MORVEX_ALLOW_GNUPLOT_COMMANDS=1   sends gnuplot texts that run commands or write files (trusted inputs only)\n"
         "  PVM_ROOT, PVM_ALLOW_ROOT          PVM's own (tools/env.sh sets them)\n"
         "\n"
         "Documents: README.md (start, exit statuses), docs/keywords.md (every keyword, its unit and range),\n"
         "docs/materials.md (layers to paste), docs/output.md (the files of a run), examples/ (inputs).\n";
}

void HandleHelpAndMissingInput(int argc, char** argv) {
  // "/opt/bin/morvex-mpi" becomes "morvex-mpi", a name without '/' is used whole, and an empty
  // argv (argc 0) falls back to "morvex".
  const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
  const std::string program = argc > 0 ? (slash != nullptr ? slash + 1 : argv[0]) : "morvex";
  // Only argv[1] is tested, so "morvex INPUT --help" is not a help request. Help is checked before
  // the missing-name case.
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << UsageText(program);
    // The text is flushed explicitly because std::exit ends the process right after.
    std::cout.flush();
    std::exit(0);
  }
  // This also covers argc 0. The error and the usage go to stderr, so stdout stays empty.
  if (argc < 2) {
    std::cerr << "# Error, I do not known the name of input file.\n"
              << program << " needs the name of its input file.\n\n"
              << UsageText(program);
    std::cerr.flush();
    std::exit(kStatusCannotOpen);
  }
}

}  // namespace morvex
