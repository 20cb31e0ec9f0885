/*
 * Prints basis sites: LatticeTypeName maps a lattice type to its name, and operator<< writes one
 * line with the species (with percentages when shared), the type name, position and energies.
 */
#include "target/crystal_site.h"

#include <ostream>

namespace morvex {

namespace {
// Printed names of the lattice types, indexed by the type (0 is empty).
const char kLatticeTypeNames[7][15] = {
    "", "PRIMITIVE", "BODY CENTERED", "A END CENTERED", "B END CENTERED", "C END CENTERED", "FACE CENTERED",
};
}  // namespace

const char* LatticeTypeName(int type) {
  // Types outside 1 to 6 take the empty name at index 0 instead of reading past the table.
  if (type < 1 || type > 6) return kLatticeTypeNames[0];
  return kLatticeTypeNames[type];
}

std::ostream& operator<<(std::ostream& os, const CrystalSite& s) {
  // Only an exact fraction of 1.0 counts as pure; 0.75 prints "(75%)/" then the second species
  // "(25%)" and both energies.
  const bool pure = s.fraction == 1.0;
  os << "    Atom " << s.element;
  if (!pure) os << " (" << s.fraction * 100.0 << "%)/" << s.element2 << " (" << (1.0 - s.fraction) * 100.0 << "%)";
  os << " : " << LatticeTypeName(s.type) << s.position << " " << s.energy;
  if (!pure) os << "/" << s.energy2;
  os << " eV\n";
  return os;
}

}  // namespace morvex
