// The straight step of a moving atom and of a collision partner, as the
// electronic losses read them. Lengths in angstrom, energies in eV, masses in amu.
#pragma once

#include "core/vector.h"

namespace morvex {

// E (eV) / M (amu) to the squared velocity in Bohr velocities.
constexpr double kEnergyToBohrVelocity2 = 4.0028650643040303e-05;

// The moving atom (Z1, M1) goes from P0 along the unit d over L, with energy E0
// at the start and E1 prescribed for the end (E0 for a free flight).
struct MovingPath {
  double Z1 = 0.0;
  double M1 = 0.0;
  Vector P0;
  Vector d;
  double E0 = 0.0;
  double E1 = 0.0;
  double L = 0.0;
};

// A collision partner Z2 goes from its site O2 to A2 and leaves along D2 (not
// necessarily unit, null for none).
struct PartnerPath {
  double Z2 = 0.0;
  Vector O2;
  Vector A2;
  Vector D2;
};

}  // namespace morvex
