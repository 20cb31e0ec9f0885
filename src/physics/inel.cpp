#include "physics/inel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/atom.h"
#include "core/check.h"
#include "core/exit_status.h"
#include "physics/binary_table.h"
#include "physics/table3d.h"

namespace morvex {

namespace {

constexpr double kFirstR = 0.001;       // angstrom
constexpr double kRStep = 0.015;        // angstrom
constexpr double kIntegrationStep = 0.02;
constexpr double kIntegrationEnd = 30.0;
// Stands in for an integral whose lower end lies beyond its upper end.
constexpr double kEmptyIntegral = 1e-10;
// Thomas-Fermi reduced radius per (Z^(1/3) angstrom): 1 / (0.8853 a0).
constexpr double kReducedRadius = 2.1344602627814626;
// Friction prefactor: turns Z^2 times the integral into SI units (J s / m^2).
constexpr double kFrictionScale = 7.549079e-15;
constexpr double kBohrVelocity = 2187690.0;  // m/s
constexpr double kAngstrom = 1e-10;          // m
constexpr double kJouleInEv = 6.241506363094028e+18;
constexpr int kPathSteps = 6;

// Velocity in Bohr velocities of an atom of mass M (amu) and energy E (eV); 0 when E <= 0.
double BohrVelocity(double E, double M) { return E > 0.0 ? std::sqrt(E * kEnergyToBohrVelocity2 / M) : 0.0; }

// Loss rate of friction X at velocity Y (Bohr velocities): X v at low velocity, X 0.7 / v at high velocity.
// The two laws meet through the weight 2 e / (1 + e^2), e = exp(-kLawWidth Y^2).
constexpr double kLawWidth = 2.0408163265306127;

// The loss rate given e = exp(-kLawWidth Y^2), Y > 0.
double LossRateWith(double X, double Y, double e) {
  const double v = Y * kBohrVelocity;
  const double c = 0.7 / v;
  const double w = 2.0 * e / (1.0 + e * e);
  return X * (c + w * (v - c));
}

double LossRate(double X, double Y) {
  if (Y <= 0.0) return 0.0;
  return LossRateWith(X, Y, std::exp(-kLawWidth * Y * Y));
}

}  // namespace

Inel::~Inel() {
  for (auto& row : Tables)
    for (double*& t : row) {
      std::free(t);
      t = nullptr;
    }
}

std::string Inel::FileName(int zl, int zh) {
  char name[64];
  std::snprintf(name, sizeof name, "InelLocal_%02d_%02d.dat", zl, zh);
  return std::string(TablesDirectory()) + name;
}

void Inel::PrepareScreening(int ih, int il, double zh, double zl) {
  if (screeningPair_[0] == ih && screeningPair_[1] == il) return;
  Screening.Init(ih, il, UNIVERSAL);
  ScreeningLength = 0.4683766 / (std::pow(zh, 0.23) + std::pow(zl, 0.23));
  screeningPair_[0] = ih;
  screeningPair_[1] = il;
}

double Inel::ScreeningAt(double r) const {
  const double* P = Screening.phi;
  const int j = static_cast<int>(r * kScreeningInverseStep);
  if (j >= kScreeningPoints - 2) return 0.0;
  return P[j] + (P[j + 1] - P[j]) * (r * kScreeningInverseStep - j);
}

// The sum of Phi(x a)^2 / x dx from x0 to 30 of one atom of the pair.
double Inel::HalfIntegral(double x0) const {
  if (x0 >= kIntegrationEnd) return kEmptyIntegral;
  double sum = 0.0;
  for (int n = 0;; ++n) {
    const double x = x0 + n * kIntegrationStep;
    if (x >= kIntegrationEnd) break;
    const double phi = ScreeningAt(x * ScreeningLength);
    sum += phi * phi / x * kIntegrationStep;
  }
  return sum;
}

double Inel::Friction(double R, double Z1, double Z2) {
  const double zh = std::max(Z1, Z2);
  const double zl = std::min(Z1, Z2);
  PrepareScreening(static_cast<int>(zh), static_cast<int>(zl), zh, zl);
  // Fraction of R between the heavier nucleus and the surface that divides the pair.
  const double f = 1.0 / (std::pow(zl / zh, 1.0 / 6.0) + 1.0);
  const double Sh = HalfIntegral(std::cbrt(zh) * f * R * kReducedRadius);
  const double Sl = HalfIntegral(std::cbrt(zl) * (1.0 - f) * R * kReducedRadius);
  return (Sh * zh * zh + Sl * zl * zl) * kFrictionScale;
}

const double* Inel::Table(double Z1, double Z2) {
  const double zh = std::max(Z1, Z2);
  const double zl = std::min(Z1, Z2);
  const int ih = static_cast<int>(zh);
  const int il = static_cast<int>(zl);
  MORVEX_CHECK_NAMED(il >= 1 && ih < kMaxZ, "1 <= Z <= 92", "inel.cpp");
  if (Tables[ih][il] != nullptr) return Tables[ih][il];
  double* t = static_cast<double*>(std::malloc(sizeof(double) * kEntries));
  if (t == nullptr) Fatal(kNoMemoryStatus, "# Error: Inel::FFF, No memory\n");
  const std::string path = FileName(il, ih);
  bool complete = false;
  const bool opened = ReadBinaryTable(path, t, sizeof(double) * kEntries, complete);
  if (opened && complete) {
    std::cerr << "# Reading " << path << std::endl;
  } else {
    if (opened) std::cerr << "# Ignoring " << path << ": not a complete friction table, making it again" << std::endl;
    std::cerr << "# Generating     local inelastic stopping table, Z1 = " << zh << ", Z2 = " << zl << " : ";
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEntries; ++i) t[i] = Friction(kFirstR + kRStep * i, zh, zl);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char done[48];
    std::snprintf(done, sizeof done, ", 100%% in %.1f s", seconds);
    std::cerr << kEntries << done << std::endl;
    if (!WriteBinaryTable(path, t, sizeof(double) * kEntries)) {
      Fatal(kCannotWriteStatus, "# Error: Inel::FFF, Can't write in " + std::string(path) + "\n");
    }
  }
  Tables[ih][il] = t;
  return t;
}

const double* Inel::PairTable(double Z1, double Z2) {
  const int ih = static_cast<int>(std::max(Z1, Z2));
  const int il = static_cast<int>(std::min(Z1, Z2));
  MORVEX_CHECK_NAMED(il >= 1 && ih < kMaxZ, "1 <= Z <= 92", "inel.cpp");
  const double* t = Tables[ih][il];
  return t != nullptr ? t : Table(Z1, Z2);
}

double LocalLoss(Inel& friction, const MovingPath& path, const PartnerPath& partner, const Vector& dout) {
  const double Z1 = path.Z1, M1 = path.M1, E0 = path.E0, E1 = path.E1, L = path.L, Z2 = partner.Z2;
  const Vector& P0 = path.P0;
  const Vector& d = path.d;
  const Vector& O2 = partner.O2;
  const Vector& A2 = partner.A2;
  const Vector& D2 = partner.D2;
  if (!(L > 0.0)) return 0.0;
  const double s = L / kPathSteps;
  // Incoming path: the energy changes linearly from E0 towards E1.
  double Q = 0.0;
  Vector p = P0;
  Vector q = O2;
  const Vector moveStep = d * s;
  const Vector partnerStep = (A2 - O2) / kPathSteps;
  const double* const table = friction.PairTable(Z1, Z2);
  // Y^2 changes linearly along the path, so exp(-kLawWidth Y^2) is a
  // geometric sequence: two exponentials for the six points while the energy
  // stays positive (a point without energy loses nothing).
  const bool moving = E0 > 0.0 && E1 > 0.0;
  double e = moving ? std::exp(-kLawWidth * kEnergyToBohrVelocity2 * E0 / M1) : 0.0;
  const double ratio = moving ? std::exp(-kLawWidth * kEnergyToBohrVelocity2 * (E1 - E0) / (kPathSteps * M1)) : 0.0;
  for (int n = 0; n < kPathSteps; ++n, e *= ratio) {
    const double t = n * s;
    const double X = friction.FromTable(table, (q - p).Norm(), Z1, Z2);
    const double Y = BohrVelocity(E0 + t * (E1 - E0) / L, M1);
    Q += moving ? LossRateWith(X, Y, e) : LossRate(X, Y);
    p += moveStep;
    q += partnerStep;
  }
  // Outgoing path at the velocity of E0, from the end points of the incoming one.
  double I = 0.0;
  p = P0 + d * L;
  q = A2;
  const Vector outStep = dout * s;
  const Vector partnerOut = D2.Normalized() * (A2 - O2).Norm() / kPathSteps;
  // At one velocity the rate is the friction times one factor, the same at every point.
  const double rate = LossRate(1.0, BohrVelocity(E0, M1));
  for (int n = 0; n < kPathSteps; ++n) {
    I += friction.FromTable(table, (q - p).Norm(), Z1, Z2) * rate;
    p += outStep;
    q += partnerOut;
  }
  return s * (Q + I) * kAngstrom * kJouleInEv;
}

void CheckFrictionSpecies(const List<Species>& species) {
  for (const Species& s : species) {
    if (s.Z >= 1 && s.Z < Inel::kMaxZ) continue;
    char message[300];
    std::snprintf(message, sizeof message,
                  "# Error: Inel, the species %s has atomic number %d, beyond the local inelastic loss tables "
                  "(atomic numbers 1 to %d); use a lighter element or leave it out of the input\n",
                  s.SymbolText(), static_cast<int>(s.Z), Inel::kMaxZ - 1);
    Fatal(kBeyondElectronicTables, message);
  }
}

void MakeFrictionTables(Inel& friction, const List<Species>& species) {
  for (const Species& a : species)
    for (const Species& b : species) friction.Table(a.Z, b.Z);
}

}  // namespace morvex
