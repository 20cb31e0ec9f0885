// The records of matter: a chemical species of the run, an atom of a crystal
// lattice, and a particle (moving ion or recoil, partner, or finished record).
// Units: angstrom, eV, amu, kelvin, seconds.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/crystal_frame.h"
#include "core/list.h"
#include "core/vector.h"

namespace morvex {

// One element as the input gives it; referred to elsewhere by its 1-based
// position in the run's species list.
struct Species {
  char Symbol[3] = {'H', 0, 0};
  int32_t Z = 1;
  double W = 1.0;       // amu
  double TAmp = 0.0;    // thermal vibration amplitude, angstrom
  double TDebye = 0.0;  // K

  Species() = default;
  Species(const char* symbol, double mass, int z, double tDebye);

  // Keeps the first two characters; the first must be a capital letter.
  void SetSymbol(const char* symbol);
  // The symbol in a shared static buffer, overwritten by the next call.
  const char* SymbolText() const;

  bool operator==(const Species& o) const;
};

std::ostream& operator<<(std::ostream& os, const Species& s);
// Symbol, Z, W and TDebye, whitespace separated.
std::istream& operator>>(std::istream& is, Species& s);

// Maximum number of species of a run.
constexpr int kMaxSpecies = 10;
// Maximum number of layers of a target: the per-layer screening lengths (RS0),
// stopping tables and lists of the input have this many slots.
constexpr int kMaxLayers = 5;

// An atom of a crystal lattice.
struct LatticeAtom {
  uint8_t Element = 0;  // 1-based species index, 0 none
  uint8_t Site = 0;     // basis site, from 0
  Vector Position;      // relative to the origin of the current cell, angstrom
  uint8_t Element1 = 0;
  uint8_t Element2 = 0;
  double Fraction = 1.0;  // probability that the site holds Element1

  LatticeAtom() = default;
  LatticeAtom(int element, int site, double x, double y, double z, int element2, double fraction)
      : Element(static_cast<uint8_t>(element)),
        Site(static_cast<uint8_t>(site)),
        Position(x, y, z),
        Element1(static_cast<uint8_t>(element)),
        Element2(static_cast<uint8_t>(element2)),
        Fraction(fraction) {}

  bool operator==(const LatticeAtom& o) const { return Element == o.Element && Position == o.Position; }
};

std::ostream& operator<<(std::ostream& os, const LatticeAtom& a);

// Particle states, stored in Atom::State and sent between processes.
enum ParticleState : int32_t {
  LATTICE_ATOM = 0,
  PROJECTILE = 1,
  VACANCY = 2,
  INTERSTITIAL = 3,
  SECONDARY_PROJ = 4,
  SPUTTERED = 5,
  BACK_SCATTERED = 6,
  IMPLANTED_ION = 7,
  OUTSIDE_ION = 8,
  ION_NOT_FOLLOWED = 9,
  NOT_FOLLOWED = 10,
  OUTSIDE_ATOM = 11,
  PHONON_EXCITED = 12,
};
constexpr int kNumberOfStates = 13;
extern const char StateName[kNumberOfStates][20];

// A particle: a lattice part followed by its motion.
struct Atom : LatticeAtom {
  Vector Abs;              // absolute position, crystal frame, angstrom
  Vector Org;              // where it started (partner: its lattice site)
  Vector Dir = UnitX;      // unit direction (partner: recoil momentum)
  double Energy = 0.0;     // eV (partner: share of the projectile energy)
  double Ghi = 0.1;        // path distance searched ahead, angstrom
  double ImpactParameter = 0.0;
  int32_t State = LATTICE_ATOM;
  double InelasticLoss = 0.0;
  int16_t SplitIndex = 0;
  int16_t SplitReturn = 0;
  double Weight = 1.0;
  int32_t Collisions = 0;
  int32_t FlightSteps = 0;
  double Path = 0.0;       // angstrom
  double StartTime = 0.0;  // s
  double Time = 0.0;       // s
  double MeanLateral = 0.0;
  double MaxLateral = 0.0;

  Atom() = default;
  explicit Atom(const LatticeAtom& l) : LatticeAtom(l) {}
};

// Seven lines: lattice line, energy, Dir, Abs, Org, Ghi, state name, then a blank line.
std::ostream& operator<<(std::ostream& os, const Atom& a);

// XYZ lines for a molecular viewer, in frame components.
void WriteXYZ(std::ostream& os, const Atom& a, const CrystalFrame& frame, bool withOrigin);

}  // namespace morvex
