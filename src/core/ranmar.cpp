/*
 * Seeds the per-process lagged generator and builds random geometry from its uniform draws: an
 * orientation for a crystal frame and a direction spread around the beam. Seed fills the state
 * that every later draw reads and advances.
 */
#include "core/ranmar.h"

#include <cmath>
#include <cstdio>

namespace morvex {

namespace {
constexpr double kDegreeToRadian = M_PI * 0.005555555555555556;
constexpr double kHalfSqrt2 = 0.707106781;
}  // namespace

void Seed(RanmarState& s, int seed1, int seed2) {
  if (seed1 < 0 || seed1 > 31328 || seed2 < 0 || seed2 > 30081) {
    std::fprintf(stderr, "\nThe first SEED must have a value beetwen 0 and 31328");
    std::fprintf(stderr, "\nThe second SEED beetwen 0 and 30081\n");
  }
  const uint32_t ij = static_cast<uint32_t>(seed1);
  const uint32_t kl = static_cast<uint32_t>(seed2);
  uint32_t i = (ij / 177) % 177 + 2;
  uint32_t j = ij % 177 + 2;
  uint32_t k = (kl / 169) % 178 + 1;
  uint32_t l = kl % 169;
  // Each of the 97 entries gets 24 bits, highest first, one per step of the two small recurrences.
  for (int n = 0; n < 97; ++n) {
    int32_t sum = 0;
    for (int32_t bit = 1 << 23; bit > 0; bit >>= 1) {
      const uint32_t m = ((i * j % 179) * k) % 179;
      i = j;
      j = k;
      k = m;
      l = (53 * l + 1) % 169;
      if ((l * m) % 64 >= 32) sum += bit;
    }
    s.u[n] = sum;
  }
  s.i97 = 96;
  s.j97 = 32;
  s.c = 362436;
}

namespace {
// Cosine and sine of a uniform angle from a point drawn in the unit disc.
void RandomAngle(RanmarState& s, double& cosine, double& sine) {
  double f, e, q;
  do {
    f = Uniform(s);
    e = Uniform(s);
    q = f * f + e * e;
  } while (q > 1.0);
  // For a point at angle a these give cos 2a and sin 2a; the random sign mirrors the angle across
  // the axis.
  cosine = (f * f - e * e) / q;
  sine = 2.0 * f * e / q;
  if (Uniform(s) > 0.5) sine = -sine;
}
}  // namespace

void RandomRotation(RanmarState& s, CrystalFrame& frame) {
  double cb, sb, cg, sg;
  RandomAngle(s, cb, sb);
  double ct = Uniform(s);
  // A cosine uniform in magnitude with a random sign puts the Z axis evenly over the sphere.
  if (Uniform(s) > 0.5) ct = -ct;
  const double st = std::sqrt(1.0 - ct * ct);
  RandomAngle(s, cg, sg);
  frame.X = {cg * ct * cb - sg * sb, -cg * sb - sg * ct * cb, cb * st};
  frame.Y = {cg * ct * sb + sg * cb, cg * cb - sg * ct * sb, sb * st};
  frame.Z = {-cg * st, sg * st, ct};
}

int DivergeDirection(RanmarState& s, Vector& direction, int type, double angleDegrees) {
  double r = angleDegrees;
  // For type 1 or 2 at 2 degrees, r = 2·0.7071·π/180 ≈ 0.0247 rad.
  if (type == 1 || type == 2) r *= kHalfSqrt2;
  r *= kDegreeToRadian;
  const double x = direction.x, y = direction.y, z = direction.z;
  Vector p, q;
  // p and q are perpendicular to a unit direction; near the x axis p would vanish, so both come
  // from the z axis instead.
  if (1.0 - std::fabs(x) >= 1e-6) {
    p = {0.0, -z, y};
    q = {x * x - 1.0, x * y, x * z};
  } else {
    p = {-y, x, 0.0};
    q = {z * x, z * y, z * z - 1.0};
  }
  double l, h, qq;
  do {
    l = Uniform(s);
    h = Uniform(s);
    qq = l * l + h * h;
  } while (qq > 1.0);
  const double cp = (l * l - h * h) / qq;
  double sp = 2.0 * l * h / qq;
  if (Uniform(s) > 0.5) sp = -sp;

  // w runs from cos r (d 0) to 1 (d 1): type 0 fills the cone evenly, type 1 accepts d against 1 +
  // d, and other types keep d 0, a ring at r.
  double d = 0.0;
  if (type == 0) {
    d = Uniform(s);
  } else if (type == 1) {
    double v;
    do {
      const double u = Uniform(s);
      v = Uniform(s);
      d = std::cos((2.0 * u - 1.0) * M_PI);
    } while (2.0 * v > 1.0 + d);
  }
  const double cosR = std::cos(r);
  const double w = cosR + d * (1.0 - cosR);
  const double sw = std::sqrt(std::fmax(0.0, 1.0 - w * w));
  const double pn = p.Norm(), qn = q.Norm();
  Vector out = w * direction;
  if (pn != 0.0) out += (cp * sw / pn) * p;
  if (qn != 0.0) out += (sp * sw / qn) * q;
  direction = out.Normalize();
  return type;
}

// Seeds fixed values, skips 20000 draws and checks the next six against the table, returning -1 at
// the first mismatch.
int SelfTest() {
  static const int32_t kExpected[6] = {6533892, 14220222, 7275067, 6172232, 8354498, 10633180};
  RanmarState s;
  Seed(s, 1802, 9373);
  for (int n = 0; n < 20000; ++n) UniformInt(s);
  for (int n = 0; n < 6; ++n) {
    const int32_t v = static_cast<int32_t>(Uniform(s) * 16777216.0);
    if (v != kExpected[n]) return -1;
    std::fprintf(stderr, "TEST %d OK\n", n);
    s.last = v;
  }
  return 0;
}

}  // namespace morvex
