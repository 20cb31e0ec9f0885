/*
 * Orients the crystal. The two wafer directions are normalized, then turned in their own plane by
 * the rotation. The depth axis is then tilted toward their cross product. With tilt and rotation
 * both 0, X is A, Y is B and Z is B×A.
 */
#include "core/crystal_frame.h"

#include <cmath>
#include <iostream>

namespace morvex {

namespace {
// Pi times 1/180: degrees to radians.
constexpr double kDegreeToRadian = M_PI * 0.005555555555555556;
}

void BuildCrystalFrame(CrystalFrame& frame, const Vector& A, const Vector& B, double tilt,
                       double rotation, int verbose) {
  const Vector a = A.Normalized();
  const Vector b = B.Normalized();
  const Vector c = Cross(a, b);
  const double t = tilt * kDegreeToRadian;
  const double r = rotation * kDegreeToRadian;
  const Vector d = std::cos(r) * a + std::sin(r) * b;
  frame.Y = -std::sin(r) * a + std::cos(r) * b;
  frame.X = std::cos(t) * d + std::sin(t) * c;
  frame.Z = std::sin(t) * d - std::cos(t) * c;
  if (verbose) {
    std::cout << " Axe X " << frame.X << "\n";
    std::cout << " Axe Y " << frame.Y << "\n";
    std::cout << " Axe Z " << frame.Z << "\n";
  }
}

}  // namespace morvex
