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

double PathLoss(const EDT& table, double Z1, double M1, const Vector& P0, const Vector& d, double E0, double E1,
                double L, double Z2, const List<Vector>& nearAtoms) {
  return PathLossWith([&table](const Vector& p) { return table.Density(p.x, p.y, p.z); }, Z1, M1, P0, d, E0, E1, L,
                      Z2, nearAtoms);
}

}  // namespace morvex
