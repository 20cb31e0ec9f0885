#include "target/surface_axis.h"

#include <algorithm>
#include <cmath>

namespace morvex {

namespace {

constexpr double kRadianToDegree = 180.0 / M_PI;

bool IsCubic(const LayerRecord& layer) {
  const Vector& a = layer.latticeParameters;
  const Vector& g = layer.angles;
  auto same = [](double u, double v) { return std::fabs(u - v) <= 1e-6 * std::max(std::fabs(u), 1.0); };
  return same(a.x, a.y) && same(a.y, a.z) && same(g.x, 90.0) && same(g.y, 90.0) && same(g.z, 90.0);
}

// The angle (degrees) between the beam and the nearest axis of the family of
// `axis`, whose members differ by signs and the order of the components.
double AngleToFamily(const Vector& beam, const Vector& axis) {
  // Sorted absolute components of the beam meet the sorted components of
  // the family's best member.
  double b[3] = {std::fabs(beam.x), std::fabs(beam.y), std::fabs(beam.z)};
  double f[3] = {axis.x, axis.y, axis.z};
  std::sort(b, b + 3);
  std::sort(f, f + 3);
  const double c = (b[0] * f[0] + b[1] * f[1] + b[2] * f[2]) / (beam.Norm() * axis.Norm());
  return std::acos(std::min(c, 1.0)) * kRadianToDegree;
}

}  // namespace

std::optional<AxisAlignment> BareSurfaceAxis(const LayerRecord& surface, const Vector& beam) {
  if (surface.kind != CRYSTALLINE || !IsCubic(surface) || beam.Norm2() == 0.0) return std::nullopt;
  static const struct {
    const char* name;
    Vector direction;
  } kAxes[] = {{"<100>", {1, 0, 0}}, {"<110>", {1, 1, 0}}, {"<111>", {1, 1, 1}}};
  for (const auto& axis : kAxes) {
    const double angle = AngleToFamily(beam, axis.direction);
    if (angle <= kAxisAlignedDegrees) return AxisAlignment{axis.name, angle};
  }
  return std::nullopt;
}

}  // namespace morvex
