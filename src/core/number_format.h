// Numbers written as the C library's printf writes them ("%.*g", "%*.*f",
// "%*u"), appended to a string without going through printf: the master
// writes several numbers per ion, and printf's exact decimal conversion is
// its largest cost.
#pragma once

#include <string>

namespace morvex {

// "%<width>.<precision>g"; width 0 adds no padding.
void AppendGeneral(std::string& out, double value, int precision, int width = 0);
// "%<width>.<precision>f".
void AppendFixed(std::string& out, double value, int precision, int width = 0);
// "%<width>u".
void AppendUnsigned(std::string& out, unsigned long long value, int width = 0);

}  // namespace morvex
