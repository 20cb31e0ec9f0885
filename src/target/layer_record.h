// One layer of the target as the input gives it.
#pragma once

#include <iosfwd>

#include "core/atom.h"
#include "core/list.h"
#include "core/vector.h"
#include "target/crystal_site.h"

namespace morvex {

enum LayerKind { CRYSTALLINE = 0, POLYCRYSTALLINE = 1, AMORPHOUS = 2 };

struct LayerRecord {
  Vector latticeParameters{5.431, 5.431, 5.431};  // angstrom
  Vector angles{90.0, 90.0, 90.0};                // degree
  int kind = CRYSTALLINE;
  double XMin = 0.0;  // angstrom
  double XMax = 1e9;  // angstrom
  char EDTFile[256] = "";
  int EDTCreate = 0;
  List<CrystalSite> sites;
};

// The layer report: a line with the kind and the depth range, the lattice
// parameters, the angles, the density table, then the sites between empty lines.
std::ostream& operator<<(std::ostream& os, const LayerRecord& l);

}  // namespace morvex
