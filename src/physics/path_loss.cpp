#include "physics/path_loss.h"

#include "physics/screening.h"

namespace morvex {

const ReducedScreeningTable gReducedScreening;

ReducedScreeningTable::ReducedScreeningTable() {
  for (int i = 0; i < kPoints; ++i) {
    const double x = static_cast<double>(i) / kPointsPerUnit;
    T[i] = ScreeningFunction(UNIVERSAL, x);
  }
}

}  // namespace morvex
