// TBL holds the nuclear scattering table of every ordered species pair (the
// outcome of a two-body collision over projectile energy and impact parameter)
// and answers the collision engine by bilinear interpolation. Tables are read
// from the tables folder (binary form, else ASCII form), or generated on first
// use by the trajectory integrator.
#pragma once

#include <algorithm>

#include "core/atom.h"
#include "core/check.h"
#include "physics/collision_table.h"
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
void NuclearTableName(char (&name)[32], int Z1, int Z2);

constexpr int kTableBytes = kTableSize * static_cast<int>(sizeof(double));

class TBL {
 public:
  TBL();
  ~TBL();
  TBL(const TBL&) = delete;
  TBL& operator=(const TBL&) = delete;

  // Start-up of a worker: every ordered pair of AtomList from its binary form,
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
  [[noreturn, gnu::noinline]] static void BeyondTables(double E, double p, int ie, int ip);
};

// Inline: the collision engine calls it for every candidate partner.
NuclearCollision TBL::Lookup(int i, int j, double E, double p) {
  MORVEX_CHECK(i >= 1 && i <= kMaxSpecies && j >= 1 && j <= kMaxSpecies, "table3d.h");
  const double* t = tables[i - 1][j - 1];
  if (t == nullptr) [[unlikely]] t = Generated(i, j);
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
  double v[5];
  for (int k = 0; k < 5; ++k) {
    const double low = lowP[k] + we * (lowPNextE[k] - lowP[k]);
    const double high = highP[k] + we * (highPNextE[k] - highP[k]);
    v[k] = low + wp * (high - low);
  }
  NuclearCollision c;
  c.x1 = std::min(v[0], 0.0);
  c.x2 = v[1];
  c.cosRecoil = v[2];
  c.E1 = std::min(std::max(v[3], 0.0), E);
  c.T = std::max(v[4], 0.0);
  return c;
}

}  // namespace morvex
