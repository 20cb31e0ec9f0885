// A basis site of a layer's crystal: its fractional position in the cell, the
// species that hold it (two for an alloy site, with the probability of the
// first), its Bravais lattice type and the displacement energies.
#pragma once

#include <iosfwd>

#include "core/vector.h"

namespace morvex {

struct CrystalSite {
  Vector position;        // fraction of the cell edges a, b, c
  int element = 1;        // first species, 1-based index into the run's species
  int element2 = 1;       // second species; equal to the first for a pure site
  double fraction = 1.0;  // probability of the first species
  int type = 1;           // lattice type, 1 (primitive) to 6 (face centred)
  double energy = 15.0;   // displacement energy of the first species, eV
  double energy2 = 15.0;  // displacement energy of the second species, eV

  CrystalSite() = default;
  CrystalSite(const Vector& p, int e1, int e2, double f, int t, double en1, double en2)
      : position(p), element(e1), element2(e2), fraction(f), type(t), energy(en1), energy2(en2) {}
};

// Printed name of a lattice type ("FACE CENTERED"); empty outside 1 to 6.
const char* LatticeTypeName(int type);

// One line: "    Atom 1 : FACE CENTERED( ... ) 15 eV" for a pure site, or with
// the two species, their percentages and both energies for a shared one.
std::ostream& operator<<(std::ostream& os, const CrystalSite& s);

}  // namespace morvex
