// The lattice model of one layer: its basis, its cells and the partner search.
#pragma once

#include "core/vector.h"

namespace morvex {

class Crystal {
 public:
  Crystal() : Crystal(5.431, 5.431, 5.431) {}
  Crystal(double a, double b, double c) : cellEdges_(a, b, c) {}

  const Vector& CellEdges() const { return cellEdges_; }

 private:
  Vector cellEdges_;  // angstrom
};

}  // namespace morvex
