// Local inelastic loss: the energy a moving atom gives to the electrons of a
// collision partner, from a friction function of the internuclear distance,
// tabulated once per pair of atomic numbers (memory and file) and integrated
// along the paths of both atoms. Distances in angstrom, energies in eV, masses in amu.
#pragma once

#include <string>

#include "core/atom.h"
#include "core/list.h"
#include "core/vector.h"
#include "physics/moving_path.h"
#include "physics/screening.h"

namespace morvex {

// The friction tables of the run's pairs; part of the target model.
class Inel {
 public:
  // Atomic numbers 0 to 92: every element whose radial density ships
  // (Tables/N01.den to N92.den), as ion and as target atom.
  static constexpr int kMaxZ = 93;
  static constexpr int kEntries = 1000;     // R_i = 0.001 + 0.015 i angstrom

  Inel() = default;
  ~Inel();
  Inel(const Inel&) = delete;
  Inel& operator=(const Inel&) = delete;

  // Friction function of the pair at internuclear distance R (angstrom);
  // Z1 and Z2 in either order. Makes or reads the pair's table on first use.
  double FFF(double R, double Z1, double Z2) { return FromTable(PairTable(Z1, Z2), R, Z1, Z2); }
  // The pair's table, made or read on first use, fetched once for many lookups.
  const double* PairTable(double Z1, double Z2);
  // The friction at R (angstrom) from the pair's table t; beyond it, computed.
  double FromTable(const double* t, double R, double Z1, double Z2) {
    // The grid is read as k x 0.015 angstrom.
    const int k = static_cast<int>(R * 66.66666666666667);
    if (k <= kEntries - 2) return t[k] + (t[k + 1] - t[k]) * (R * 1000.0 * 0.06666666666666667 - k);
    return Friction(R, Z1, Z2);
  }

  // The friction table of the pair, made or read on first use.
  const double* Table(double Z1, double Z2);
  // F(R) computed from its integral rather than the table.
  double Friction(double R, double Z1, double Z2);

  // Table file of the pair, smaller atomic number first.
  static std::string FileName(int zl, int zh);

 private:
  // Fills Screening and ScreeningLength for the pair, when another pair holds them.
  void PrepareScreening(int ih, int il, double zh, double zl);
  double ScreeningAt(double r) const;
  double HalfIntegral(double x0) const;

  double* Tables[kMaxZ][kMaxZ] = {};
  SSF Screening;                  // the pair's universal screening function on its radial grid
  double ScreeningLength = 0.0;   // angstrom
  int screeningPair_[2] = {-1, -1};
};

// Local inelastic loss (eV) of one partner in a collision, with the friction
// tables `friction`: the moving atom follows `path` and leaves along the unit dout.
double LocalLoss(Inel& friction, const MovingPath& path, const PartnerPath& partner, const Vector& dout);

// Refuses, at start-up, species whose atomic number lies beyond the friction tables.
void CheckFrictionSpecies(const List<Species>& species);

// Makes (or reads) the friction tables of every pair of `species`.
void MakeFrictionTables(Inel& friction, const List<Species>& species);

}  // namespace morvex
