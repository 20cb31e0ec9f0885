/*
 * Writes a layer record to any output stream as a readable report. It prints a heading with the
 * layer's kind and depth range, then the cell, the density table file and whether it is new, and
 * then each site through the site's own stream operator.
 */
#include "target/layer_record.h"

#include <ostream>

namespace morvex {


namespace {
// Any kind value outside the three enumerators is reported as an unknown layer rather than
// refused.
const char* KindName(int kind) {
  switch (kind) {
    case CRYSTALLINE: return "CRISTALLINE layer";
    case POLYCRYSTALLINE: return "POLYCRISTALLINE layer";
    case AMORPHOUS: return "AMORPHOUS layer";
    default: return "UNKNOWN layer";
  }
}
}  // namespace

std::ostream& operator<<(std::ostream& os, const LayerRecord& l) {
  os << "\n==> " << KindName(l.kind) << " ( " << l.XMin << " to " << l.XMax << " ) A\n";
  os << "    LatticeParameter " << l.latticeParameters << " A\n";
  os << "    Angles           " << l.angles << "\n";
  os << "    EDTFile          ' " << l.EDTFile << "'" << (l.EDTCreate ? " (new)\n" : " (old)\n");
  os << "\n";
  for (const CrystalSite& s : l.sites) os << s;
  os << "\n";
  return os;
}

}  // namespace morvex
