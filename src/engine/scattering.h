// Holder of the nuclear scattering tables of every ordered species pair: the
// two-body evaluation of the collision engine reads its outcomes from here.
#pragma once

#include "physics/table3d.h"

namespace morvex {

class Scattering {
 public:
  Scattering() = default;

  // Worker start-up: load (or convert) the tables of every ordered species pair;
  // a pair still missing is generated on its first lookup.
  void LoadTables() { nuclear.LoadAll(); }

  TBL nuclear;
};

}  // namespace morvex
