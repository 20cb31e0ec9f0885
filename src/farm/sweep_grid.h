// The description of an implant table: a base input (target, species) and the
// values of each axis of the grid (species, energy, tilt, twist, dose, screen
// oxide, temperature), read from a GRID file of "key: v1 v2 ..." lines.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace morvex {

// A GRID, a case or a run of the sweep that cannot go on; the text says what,
// why and what to do.
struct SweepError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Axis { kSpecies, kEnergy, kTilt, kTwist, kDose, kOxide, kTemperature };

// The values of one axis as written in the GRID (numbers already checked).
struct AxisValues {
  Axis axis;
  std::vector<std::string> values;
};

struct SweepGrid {
  std::string base;              // the base input, relative to the GRID's folder
  std::vector<AxisValues> axes;  // in the order of Axis, only the axes given
  long ions = 0;                 // NumberOfImplants of every case; 0 keeps the base's
};

// The GRID key of an axis ("energy_keV").
const char* AxisKey(Axis axis);

// Reads a GRID; `name` is the file's name for the messages. Throws SweepError
// naming the line and the fix.
SweepGrid ParseSweepGrid(const std::string& text, const std::string& name);

}  // namespace morvex
