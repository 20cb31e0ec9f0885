// TBL holds the nuclear scattering table of every ordered species pair (the
// outcome of a two-body collision over projectile energy and impact parameter)
// and answers the collision engine by bilinear interpolation. Tables are read
// from the tables folder (binary form, else ASCII form), or generated on first
// use by the trajectory integrator.
#pragma once

#include "core/atom.h"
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

// Folder of the nuclear tables: TABLES3DDIR when set (a prefix ending in '/'), else "./Tables/".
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
  // else from its ASCII form (then saved in binary form); others stay null.
  void LoadAll();
  // Pair (i, j) 0-based; `name` is the table name, its extension replaced. 1 when loaded.
  int LoadBinary(int i, int j, const char* name);
  int LoadASCII(int i, int j, const char* name);
  void SaveBinary(int i, int j, const char* name);
  // Integrates and saves the ASCII table of species i, j (1-based), then loads it.
  void GenerateTable(int i, int j);

  // Every ordered pair ready ahead of a run: loaded, converted to the binary
  // form (read back to check it), or generated. Prints what it finds or makes.
  void PrepareAll();

  // Collision of species i on species j (1-based) at energy E (eV) and impact
  // parameter p (angstrom). Generates a missing table; ends the run (407)
  // beyond the last grid interval. Allocates nothing once the table is there.
  NuclearCollision Lookup(int i, int j, double E, double p);

  double* tables[kMaxSpecies][kMaxSpecies] = {};
  char header[kTableHeaderBytes];

 private:
  void Release(int i, int j);
};

}  // namespace morvex
