#include "physics/path_loss.h"

namespace morvex {

const ReducedScreeningTable gReducedScreening;

ReducedScreeningTable::ReducedScreeningTable() {
  for (int i = 0; i < kPoints; ++i) {
    const double x = static_cast<double>(i) / kPointsPerUnit;
    T[i] = 0.18179 * std::exp(-3.2 * x) + 0.50986 * std::exp(-0.9423 * x) + 0.28018 * std::exp(-0.4029 * x) +
           0.02817 * std::exp(-0.2016 * x);
  }
}

}  // namespace morvex
