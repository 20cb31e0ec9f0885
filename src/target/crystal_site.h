// A basis site of a layer's crystal: its species, its fractional position in
// the cell and, for an alloy site, the second species and the fraction of the first.
#pragma once

#include "core/vector.h"

namespace morvex {

struct CrystalSite {
  int element = 1;
  Vector position;  // fraction of the cell edges
  int element2 = 0;
  double fraction = 1.0;
};

}  // namespace morvex
