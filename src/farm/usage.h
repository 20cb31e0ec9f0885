// What the programs of Morvex take on their command line, printed by --help
// and when the input file is not named: a first run needs no other reading.
#pragma once

#include <string>

namespace morvex {

// The usage text of every program, one block each; `program` (argv[0]'s base
// name) comes first in its first line.
std::string UsageText(const std::string& program);

// Handles the command line before any work: "--help" or "-h" prints the usage
// on the standard output and ends with status 0; no argument at all prints
// the missing name and the usage on the standard error and ends with status
// 300. Returns for every other command line.
void HandleHelpAndMissingInput(int argc, char** argv);

}  // namespace morvex
