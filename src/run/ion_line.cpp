/*
 * Formats one ion record as a fixed-width text line, with a state name added for records not
 * implanted.
 */
#include "run/ion_line.h"

#include <cstdio>

#include "core/atom.h"

namespace morvex {

std::string FormatIonLine(const IonLine& line, IonLineNotation notation) {
  const bool fixed = notation == IonLineNotation::FIXED4;
  // Depths and paths in nm; the weight with 10 digits.
  const char* format = fixed ? "%7u%15.4f%15.10f%15.4f  %15g " : "%7u%15.4g%15.10g%15.4g  %15g ";
  char buffer[160];
  // A depth of 1234.5 under FIXED4 prints as 123.4500.
  std::snprintf(buffer, sizeof(buffer), format, line.batch, line.depth * 0.1, line.weight, line.path * 0.1,
                line.longest);
  std::string text = buffer;
  // States outside the name table print no name.
  if (line.state != IMPLANTED_ION && line.state >= 0 && line.state < kNumberOfStates) text += StateName[line.state];
  text += "\n";
  return text;
}

}  // namespace morvex
