// TBL holds the nuclear scattering table of every ordered species pair (the
// outcome of a two-body collision over projectile energy and impact parameter)
// and answers the collision engine by interpolation: the geometry bilinearly,
// the recoil energy and cosine through the deflection (physics/deflection_table.h),
// the projectile energy as what the recoil leaves of E. Tables are read
// from the tables folder (binary form, else ASCII form), or generated on first
// use by the trajectory integrator.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/atom.h"
#include "core/check.h"
#include "core/list.h"
#include "physics/collision_table.h"
#include "physics/deflection_table.h"
#include "physics/indexes.h"

namespace morvex {

// Outcome of one collision, interpolated from a nuclear table.
struct NuclearCollision {
  double x1 = 0.0;         // projectile asymptote crossing its incoming path, angstrom (<= 0)
  double x2 = 0.0;         // recoil asymptote crossing the incident axis, angstrom
  double cosRecoil = 1.0;  // cosine of the recoil angle
  double E1 = 0.0;         // final projectile energy, eV
  double T = 0.0;          // recoil energy, eV
  double inelastic = 0.0;  // not tabulated: always 0
  double inelastic2 = 0.0;
};

// Folder of the nuclear tables: TABLES3DDIR when set (a final '/' added when missing), else "./Tables/".
const char* TablesDirectory();

// File name of the ASCII table of a pair, "%cel%02d%02d.dat" with the pair's potential letter.
void NuclearTableName(char (&name)[32], const SpecificPotentials& potentials, int Z1, int Z2);

constexpr int kTableBytes = kTableSize * static_cast<int>(sizeof(double));

class TBL {
 public:
  TBL();
  ~TBL();
  TBL(const TBL&) = delete;
  TBL& operator=(const TBL&) = delete;

  // The species and screening choices of the run, which the tables are made
  // for; kept by reference until the next call.
  void Bind(const List<Species>& species, const SpecificPotentials& potentials);

  // Start-up of a worker: every ordered pair of the bound species from its binary form,
  // else from its ASCII form (then saved in binary form when the folder
  // allows); others stay null. A cut, padded or damaged file, or one with a
  // value that is not a number, is reported and not used.
  void LoadAll();
  // Pair (i, j) 0-based; `name` is the table name, its extension replaced. 1 when loaded.
  int LoadBinary(int i, int j, const char* name);
  int LoadASCII(int i, int j, const char* name);
  // Writes the binary form; a failure ends the run (301).
  void SaveBinary(int i, int j, const char* name);
  // Writes the binary form; false with the system's reason when it cannot.
  bool StoreBinary(int i, int j, const char* name, int& error);
  // The binary form as a cache of a loaded ASCII table: a failure to write it
  // is reported and the run goes on with the table in memory.
  bool KeepBinaryCopy(int i, int j, const char* name);
  // Integrates and saves the ASCII table of species i, j (1-based), then loads it.
  void GenerateTable(int i, int j);

  // Every ordered pair ready ahead of a run: loaded, converted to the binary
  // form (read back to check it), or generated. Prints what it finds or makes.
  void PrepareAll();

  // Collision of species i on species j (1-based) at energy E (eV) and impact
  // parameter p (angstrom). Generates a missing table; ends the run (407)
  // beyond the last grid interval. Allocates nothing once the table is there.
  inline NuclearCollision Lookup(int i, int j, double E, double p);

  double* tables[kMaxSpecies][kMaxSpecies] = {};
  char header[kTableHeaderBytes];

 private:
  void Release(int i, int j);
  // Cold paths of the lookup, kept out of line.
  [[gnu::noinline]] const double* Generated(int i, int j);
  // Made from a pair's table and the masses of the species at its first lookup.
  [[gnu::noinline]] const DeflectionTable* Deflections(int i, int j);

  const Species& SpeciesAt(int n) const;
  const List<Species>* species_ = nullptr;
  const SpecificPotentials* potentials_ = nullptr;
  DeflectionTable* deflections_[kMaxSpecies][kMaxSpecies] = {};
  [[noreturn, gnu::noinline]] static void BeyondTables(double E, double p, int ie, int ip);
};

// Inline: the collision engine calls it for every candidate partner.
NuclearCollision TBL::Lookup(int i, int j, double E, double p) {
  MORVEX_CHECK(i >= 1 && i <= kMaxSpecies && j >= 1 && j <= kMaxSpecies, "table3d.h");
  const double* t = tables[i - 1][j - 1];
  if (t == nullptr) [[unlikely]] t = Generated(i, j);
  const DeflectionTable* d = deflections_[i - 1][j - 1];
  if (d == nullptr) [[unlikely]] d = Deflections(i, j);
  const int ie = EnergyIndex(E);
  const int ip = ImpactIndex(p);
  if (ie > kTableEnergies - 2 || ip > kTableImpacts - 2) [[unlikely]] BeyondTables(E, p, ie, ip);

  // Below the grid the first interval extrapolates (negative weight).
  const double we = (E - kEnergyGrid[ie]) * kEnergyInverseWidth.w[ie];
  const double wp = (p - kImpactGrid[ip]) * kImpactInverseWidth.w[ip];
  const double* lowP = t + ie * kTableRow + ip * kTableValues;  // (ie, ip)
  const double* highP = lowP + kTableValues;                     // (ie, ip + 1)
  const double* lowPNextE = lowP + kTableRow;                    // (ie + 1, ip)
  const double* highPNextE = highP + kTableRow;                  // (ie + 1, ip + 1)
  auto bilinear = [&](int k) {
    const double low = lowP[k] + we * (lowPNextE[k] - lowP[k]);
    const double high = highP[k] + we * (highPNextE[k] - highP[k]);
    return low + wp * (high - low);
  };

  const DeflectionPoint& a = d->At(ie, ip);
  const DeflectionPoint& b = d->At(ie, ip + 1);
  const DeflectionPoint& aNextE = d->At(ie + 1, ip);
  const DeflectionPoint& bNextE = d->At(ie + 1, ip + 1);
  const double Tmax = d->headOn * E;
  double T;
  if (we >= 0.0 && wp >= 0.0 && a.hasAngle && b.hasAngle && aNextE.hasAngle && bNextE.hasAngle) {
    const double lnp = std::log(p);
    const double low = RowDeflection(*d, ie, ip, lnp);
    const double high = RowDeflection(*d, ie + 1, ip, lnp);
    const double wl = (std::log(E) - kLogGrids.lnE[ie]) * kLogGrids.lnEInverseWidth[ie];
    T = Tmax / (1.0 + std::exp(low + wl * (high - low)));
  } else {
    T = bilinear(4);  // at the plateau of head-on collisions, at the cut-off, below the grid
  }

  NuclearCollision c;
  c.x1 = std::min(bilinear(0), 0.0);
  c.x2 = bilinear(1);
  c.T = std::min(std::max(T, 0.0), E);
  c.E1 = E - c.T;  // elastic: the tables hold no inelastic loss
  double cosRecoil;
  if (a.hasRatio && b.hasRatio && aNextE.hasRatio && bNextE.hasRatio && Tmax > 0.0) {
    const double low = a.cosRatio + we * (aNextE.cosRatio - a.cosRatio);
    const double high = b.cosRatio + we * (bNextE.cosRatio - b.cosRatio);
    cosRecoil = (low + wp * (high - low)) * std::sqrt(c.T / Tmax);
  } else {
    cosRecoil = bilinear(2);
  }
  c.cosRecoil = std::min(std::max(cosRecoil, -1.0), 1.0);
  return c;
}

}  // namespace morvex
