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

double PathLoss(const EDT& table, const LayerStopping& stopping, const MovingPath& path, double Z2,
                const List<Vector>& nearAtoms) {
  return PathLossWith([&table](const Vector& p) { return table.Density(p.x, p.y, p.z); }, stopping, path, Z2,
                      nearAtoms);
}

}  // namespace morvex
