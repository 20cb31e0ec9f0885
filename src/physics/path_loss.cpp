#include "physics/path_loss.h"

#include "physics/screening.h"

namespace morvex {

const ReducedScreeningTable gReducedScreening;
const ScreeningPowerTable gScreeningPower;

ReducedScreeningTable::ReducedScreeningTable() {
  for (int i = 0; i < kPoints; ++i) {
    const double x = static_cast<double>(i) / kPointsPerUnit;
    T[i] = ScreeningFunction(UNIVERSAL, x);
  }
}

ScreeningPowerTable::ScreeningPowerTable() {
  for (int z = 0; z < kSize; ++z) P[z] = std::pow(static_cast<double>(z), 0.23);
}

double PathLoss(const EDT& table, const LayerStopping& stopping, const MovingPath& path, double Z2,
                const List<Vector>& nearAtoms) {
  return PathLossWith([&table](const Vector& p) { return table.Density(p.x, p.y, p.z); }, stopping, path, Z2,
                      nearAtoms);
}

}  // namespace morvex
