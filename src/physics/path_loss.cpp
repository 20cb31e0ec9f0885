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
  // The table's lookup of a whole path, which fetches the points' memory ahead.
  struct TableDensity {
    const EDT& table;
    void Along(const Vector& p0, const Vector& step, int count, double* out) const {
      table.DensitiesAlong(p0.x, p0.y, p0.z, step.x, step.y, step.z, count, out);
    }
  };
  return PathLossWith(TableDensity{table}, stopping, path, Z2, nearAtoms);
}

}  // namespace morvex
