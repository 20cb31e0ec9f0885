#include "physics/collision_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "core/check.h"
#include "core/exit_status.h"
#include "core/table_file.h"

namespace morvex {


namespace {

constexpr double kAmu = 1.672623e-27;            // kg
constexpr double kElementaryCharge = 1.60217733e-19;  // C
constexpr double kCoulombConstant = 9e9;          // J m / C^2
constexpr double kJouleToEV = 6.241506363094028e18;
constexpr double kMetre = 1e10;                   // angstrom per metre
constexpr double kStartDistance = 3e-10;          // m before the target atom
constexpr double kStopDistance = 1e-9;            // m of separation that ends a trajectory
constexpr double kStepLength = 1e-13;             // m the projectile moves per step
// Closer than kStepLength * kStepsPerSeparation the step shrinks to this part
// of the separation: hard collisions at MeV energies come within 1e-4
// angstrom, far below a fixed step, and would gain or lose several percent.
constexpr double kStepsPerSeparation = 50.0;
// No repulsive trajectory of the grid comes near this many steps; reaching it
// means the state went non-finite.
constexpr long kMaxSteps = 100000000;

}  // namespace

void FillTableHeader(char (&header)[kTableHeaderBytes], const char* text) {
  std::memset(header, '%', kTableHeaderBytes - 1);
  header[kTableHeaderBytes - 1] = '\n';
  std::memcpy(header, text, std::strlen(text) + 1);
}

void TC::Init(double z1, double z2, double W1, double W2, int screeningType, int rows) {
  Z1 = z1;
  Z2 = z2;
  M1 = W1 * kAmu;
  M2 = W2 * kAmu;
  // The input bounds the masses; a zero one would make every trajectory NaN.
  MORVEX_CHECK_NAMED(M1 > 0.0 && M2 > 0.0 && std::isfinite(M1) && std::isfinite(M2), "positive finite masses",
                     "collision_table.cpp");
  a = 4.685335362646e-11 / (std::pow(Z1, 0.23) + std::pow(Z2, 0.23));
  K = Z1 * Z2 * kElementaryCharge * kElementaryCharge * kCoulombConstant;
  const int iz1 = static_cast<int>(Z1), iz2 = static_cast<int>(Z2);
  screening.Init(iz1, iz2, screeningType);
  const long floats = static_cast<long>(rows) * kTableRow;
  table.reset(new (std::nothrow) float[floats > 0 ? floats : 1]);
  if (!table) {
    Fatal(kNoMemoryStatus, Formatted("\n# Error: TC::Init, Can not allocate %ld bytes\n\n", floats * 4));
  }
  for (long k = 0; k < floats; ++k) table[k] = 1.0f;
  count = rows;
}

void TC::Trajectory(double E, double pAngstrom, float* out) {
  const Vector A(1.0, 0.0, 0.0);  // incident direction
  const Vector C(0.0, 0.0, 1.0);  // impact-parameter axis
  const double energy = E * kElementaryCharge;
  p = pAngstrom / kMetre;

  Vector r1(-kStartDistance, 0.0, p), r2 = NullVector;
  Vector v1 = A * std::sqrt(2.0 * energy / M1), v2 = NullVector;
  Vector a1 = NullVector, a2 = NullVector, p1 = NullVector, p2 = NullVector;
  const double speed = v1.Norm();
  dt = kStepLength / speed;
  halfDt = 0.5 * dt;
  halfDt2 = 0.5 * dt * dt;
  const double inverseSpeed = 1.0 / speed;
  double hPrevious = halfDt;  // half of the step that led to the current positions
  const double inverseM1 = 1.0 / M1, inverseM2 = 1.0 / M2;
  const double* phi = screening.phi;
  const double* dphi = screening.dphi;

  double rPrev = 1e-8;
  double dist = 0.0;
  for (long steps = 0;; ++steps) {
    const Vector d = r1 - r2;
    dist = d.Norm();
    if (dist > rPrev && dist > kStopDistance) break;
    MORVEX_CHECK_NAMED(std::isfinite(dist), "finite separation", "collision_table.cpp");
    MORVEX_CHECK_NAMED(steps < kMaxSteps, "trajectory separates", "collision_table.cpp");

    // Screening interpolated on the 0.005 angstrom grid, zero beyond 4.99 angstrom.
    const double u = dist * kMetre * kScreeningInverseStep;
    double f = 0.0, df = 0.0;
    // Tested as a double, so that the index is made only inside the table.
    if (u < kScreeningPoints - 2) {
      const int i = static_cast<int>(u);
      const double w = u - i;
      f = phi[i] + w * (phi[i + 1] - phi[i]);
      df = dphi[i] + w * (dphi[i + 1] - dphi[i]);
    }
    const double inverseR = 1.0 / dist;
    const double dVdr = K * inverseR * (df * kMetre - f * inverseR);  // N
    const Vector force = d * (dVdr * inverseR);
    a1 = force * -inverseM1;
    a2 = force * inverseM2;

    // Velocity Verlet: the velocity takes the second half of the previous
    // step's kick before it moves the atoms. Moving them first with the
    // velocity of one step earlier delays the force by a step, which breaks
    // energy conservation by up to tens of percent in hard collisions.
    if (steps > 0) {
      v1 += (p1 + a1) * hPrevious;
      v2 += (p2 + a2) * hPrevious;
    }
    double step = dt, h2 = halfDt2;
    if (dist < kStepLength * kStepsPerSeparation) {
      // The relative speed never exceeds the initial speed in a repulsive potential.
      step = dist / kStepsPerSeparation * inverseSpeed;
      h2 = 0.5 * step * step;
    }
    r1 += v1 * step + a1 * h2;
    r2 += v2 * step + a2 * h2;
    hPrevious = 0.5 * step;
    p1 = a1;
    p2 = a2;
    rPrev = dist;
  }
  R1 = r1; R2 = r2; V1 = v1; V2 = v2;
  acc1 = a1; acc2 = a2; prev1 = p1; prev2 = p2;
  r = dist;

  const double E1 = 0.5 * M1 * V1.Norm2() * kJouleToEV;
  const double T = 0.5 * M2 * V2.Norm2() * kJouleToEV;

  // Where the projectile's outgoing asymptote crosses its incoming path.
  double x1 = 0.0;
  const double speed1 = V1.Norm();
  if (speed1 > 0.0) {
    const double c = std::fmax(-1.0, std::fmin(1.0, Dot(V1, A) / speed1));
    const double tanTheta1 = std::tan(std::acos(c));
    if (std::fabs(tanTheta1) > 1e-10) {
      const double along = Dot(R1, A);
      x1 = along - (std::sqrt(std::fmax(R1.Norm2() - along * along, 0.0)) - p) / tanTheta1;
    }
  }
  x1 *= kMetre;

  // Where the recoil's asymptote crosses the incident axis through the target atom.
  const double axial = Dot(A, V2), lateral = Dot(C, V2);
  double t;
  if (std::fabs(axial) < 1e-10) t = lateral > 0.0 ? 1e30 : -1e30;
  else t = lateral / axial;
  double x2 = std::fabs(t) <= 1e-10 ? Dot(A, R2) : Dot(A, R2) - Dot(C, R2) / t;
  x2 *= kMetre;

  const double cosRecoil = axial / std::fmax(V2.Norm(), 1e-5);

  out[0] = static_cast<float>(x1);
  out[1] = static_cast<float>(x2);
  out[2] = static_cast<float>(cosRecoil);
  out[3] = static_cast<float>(E1);
  out[4] = static_cast<float>(T);
  out[5] = static_cast<float>(friction[0]);
  out[6] = static_cast<float>(friction[1]);
}

void TC::ComputeRow(int e) {
  MORVEX_CHECK(e >= 0 && e < count && e < kTableEnergies, "collision_table.cpp");
  // No progress of its own: the table's maker writes one line per table.
  for (int j = 0; j < kTableImpacts; ++j) {
    Trajectory(kEnergyGrid[e], kImpactGrid[j], &table[static_cast<long>(e) * kTableRow + j * kTableValues]);
  }
}

void TC::SAVE_ASCII(const char* path, int rows) {
  TableFile file;
  if (!file.Open(path)) {
    Fatal(kCannotReadStatus, Formatted("# Error: TC::SAVE_ASCII, Can't open file %s\n", path));
  }
  char header[kTableHeaderBytes];
  char text[64];
  std::snprintf(text, sizeof(text), kAsciiHeaderFormat, kTableEnergies, kTableImpacts, kTableValues);
  FillTableHeader(header, text);
  std::FILE* out = file.Stream();
  std::fwrite(header, 1, kTableHeaderBytes, out);
  if (rows > count) rows = count;
  for (int e = 0; e < rows; ++e) {
    for (int j = 0; j < kTableImpacts; ++j) {
      const float* v = &table[static_cast<long>(e) * kTableRow + j * kTableValues];
      std::fprintf(out, "%15.6f %15.6f %15.6f %15.6f %15.6f %15.6f %15.6f\n", v[0], v[1], v[2], v[3], v[4], v[5],
                   v[6]);
    }
  }
  if (!file.Commit()) {
    Fatal(kCannotWriteStatus, Formatted("# Error: TC::SAVE_ASCII, Can't write file %s: the table was not saved "
                 "(check the free space and the rights of its folder)\n", path));
  }
}

}  // namespace morvex
