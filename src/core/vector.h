// Three-component double vector: positions, displacements, directions and
// momenta, all in angstrom or unitless, copied by value everywhere.
#pragma once

#include <cmath>
#include <iosfwd>

namespace morvex {

// Lengths below this (angstrom) count as zero. Also the margin added to path
// distances so that an atom just passed is not found again, the step floor
// above the search's ghi limit, and the relative width of the window of
// simultaneous collisions.
constexpr double kLengthTolerance = 1.0862e-05;

struct Vector {
  double x = 0.0, y = 0.0, z = 0.0;

  constexpr Vector() = default;
  constexpr Vector(double xc, double yc, double zc) : x(xc), y(yc), z(zc) {}

  constexpr Vector operator+(const Vector& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector operator-(const Vector& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector operator-() const { return {-x, -y, -z}; }
  constexpr Vector operator*(double s) const { return {x * s, y * s, z * s}; }
  constexpr Vector operator/(double s) const { return {x / s, y / s, z / s}; }
  constexpr Vector& operator+=(const Vector& o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vector& operator-=(const Vector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vector& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const Vector& o) const { return !(*this == o); }

  double Norm() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr double Norm2() const { return x * x + y * y + z * z; }

  // Divides by the norm; a vector of norm exactly 0 is left as it is.
  Vector& Normalize() {
    const double n = Norm();
    if (n != 0.0) { x /= n; y /= n; z /= n; }
    return *this;
  }
  Vector Normalized() const { Vector v = *this; return v.Normalize(); }
};

constexpr Vector operator*(double s, const Vector& v) { return v * s; }
constexpr double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vector Cross(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline constexpr Vector NullVector{0.0, 0.0, 0.0};
inline constexpr Vector UnitX{1.0, 0.0, 0.0};

// "( x, y, z )" with each component in a field of 9 at the stream's precision.
std::ostream& operator<<(std::ostream& os, const Vector& v);
// Three whitespace-separated numbers.
std::istream& operator>>(std::istream& is, Vector& v);

}  // namespace morvex
