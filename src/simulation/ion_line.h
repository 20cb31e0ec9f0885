// The line that the master prints for every ion it merges: batch, depth,
// statistical weight, path, cascade time and, for an ion that did not come
// to rest in the target, its final state.
#pragma once

#include <string>

namespace morvex {

// The notation of the numbers: fixed with 4 decimals from the first
// simulation on; general with 4 significant digits once a verbose
// simulation has printed its statistics.
enum class IonLineNotation { FIXED4, GENERAL4 };

struct IonLine {
  unsigned int batch = 0;
  double depth = 0.0;    // angstrom
  double weight = 0.0;
  double path = 0.0;     // angstrom
  double longest = 0.0;  // s, the largest time of the batch so far
  int state = 0;
};

std::string FormatIonLine(const IonLine& line, IonLineNotation notation);

// The column heads that begin the lines of a simulation.
extern const char* const kIonLinesHeader;

// The file of the output folder that holds the lines of simulation `n`
// (from 1): "ions_01.txt".
std::string IonLinesFileName(int n);

}  // namespace morvex
