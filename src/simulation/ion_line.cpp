/*
 * Builds the per-ion line that the master prints and names the file that collects those lines.
 * FormatIonLine writes the batch number, then depth, weight and path in fixed or general notation
 * with field width 15, then the longest time and, for an ion not implanted, its state name, ending
 * in a newline.
 */
#include "simulation/ion_line.h"

#include <string>

#include "core/atom.h"
#include "core/number_format.h"

namespace morvex {

const char* const kIonLinesHeader =
    "\n    Ion      Depth (nm)    Stat weigth      Path (nm)    Cascade time (sec.)\n"
    " -----------------------------------------------------------------------------\n";

std::string IonLinesFileName(int n) {
  std::string name = "ions_";
  // Only numbers below 10 get the leading zero: 3 gives "ions_03.txt", while 12 gives
  // "ions_12.txt".
  if (n < 10) name += '0';
  return name + std::to_string(n) + ".txt";
}

std::string FormatIonLine(const IonLine& line, IonLineNotation notation) {
  // As "%7u%15.4f%15.10f%15.4f  %15g " (or %15.4g%15.10g%15.4g in the general
  // notation): depths and paths in nm, the weight with 10 digits.
  std::string text;
  text.reserve(96);
  AppendUnsigned(text, line.batch, 7);
  if (notation == IonLineNotation::FIXED4) {
    // The factor 0.1 turns angstrom into nm: a depth of 1234.5 Å prints as 123.4500 in a field of
    // 15.
    AppendFixed(text, line.depth * 0.1, 4, 15);
    AppendFixed(text, line.weight, 10, 15);
    AppendFixed(text, line.path * 0.1, 4, 15);
  } else {
    AppendGeneral(text, line.depth * 0.1, 4, 15);
    AppendGeneral(text, line.weight, 10, 15);
    AppendGeneral(text, line.path * 0.1, 4, 15);
  }
  text += "  ";
  AppendGeneral(text, line.longest, 6, 15);
  text += ' ';
  // The state name is only looked up inside [0, kNumberOfStates), so a state outside that range
  // prints no name.
  if (line.state != IMPLANTED_ION && line.state >= 0 && line.state < kNumberOfStates) text += StateName[line.state];
  text += '\n';
  return text;
}

}  // namespace morvex
