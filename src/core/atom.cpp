/*
 * Builds, checks, compares, reads and writes the species records, and writes lattice atoms and
 * particles as text. A species is always built with a checked mass and atomic number. Its symbol
 * always goes through SetSymbol. Particles can also be written as XYZ lines, with their positions
 * projected onto the axes of the crystal frame.
 */
#include "core/atom.h"

#include <iomanip>
#include <istream>
#include <ostream>
#include <string>

#include "core/check.h"

namespace morvex {


// Row i holds the name of ParticleState value i, in enum order, 0 to 12. Each row has 20 chars,
// the terminator included.
const char StateName[kNumberOfStates][20] = {
    "LATTICE ATOM",   "PROJECTILE", "VACANCY",          "INTERSTITIAL", "SECONDARY_PROJ",
    "SPUTTERED",      "BACK SCATTERED", "IMPLANTED ION", "OUTSIDE ION",  "ION NOT FOLLOWED",
    "NOT FOLLOWED",   "OUTSIDE ATOM", "PHONON EXCITED",
};

Species::Species(const char* symbol, double mass, int z, double tDebye) {
  // A mass that is not positive, or a Z outside 1 to 102, ends the run through ConsistencyFailure
  // with the consistency status.
  MORVEX_CHECK(mass > 0.0 && z > 0 && z < 103, "atom.cpp");
  SetSymbol(symbol);
  W = mass;
  Z = z;
  TDebye = tDebye;
  TAmp = 0.0;
}

void Species::SetSymbol(const char* symbol) {
  MORVEX_CHECK_NAMED(symbol[0] >= 'A' && symbol[0] <= 'Z', "TC[0]>='A' && TC[0]<='Z'", "atom.cpp");
  Symbol[0] = symbol[0];
  // The second character is copied as it is: for "H" it is the terminator, so Symbol becomes "H"
  // followed by two zeros.
  Symbol[1] = symbol[1];
  Symbol[2] = 0;
}

const char* Species::SymbolText() const {
  // Every species shares this one buffer. Two results used in the same call would show the same
  // text.
  static char buffer[3];
  buffer[0] = Symbol[0];
  buffer[1] = Symbol[1];
  buffer[2] = 0;
  return buffer;
}

bool Species::operator==(const Species& o) const {
  // TDebye and TAmp take no part in equality.
  return Symbol[0] == o.Symbol[0] && Symbol[1] == o.Symbol[1] && W == o.W && Z == o.Z;
}

std::ostream& operator<<(std::ostream& os, const Species& s) {
  os << "[" << s.SymbolText() << "]\tW =" << std::setw(10) << s.W << " amu, Z =" << std::setw(4) << s.Z
     << ", TDebye = " << std::setw(5) << s.TDebye << " K, TAmp = " << std::setw(10) << s.TAmp << " A\n";
  return os;
}

std::istream& operator>>(std::istream& is, Species& s) {
  std::string word;
  // If no symbol can be read, s is left unchanged and the stream carries the failure.
  if (!(is >> word)) return is;
  s.SetSymbol(word.c_str());
  // The input order is Z before W, while operator<< prints W before Z.
  return is >> s.Z >> s.W >> s.TDebye;
}

std::ostream& operator<<(std::ostream& os, const LatticeAtom& a) {
  os << "[" << static_cast<int>(a.Element) << "]\tR   " << a.Position << "\n";
  return os;
}

std::ostream& operator<<(std::ostream& os, const Atom& a) {
  os << static_cast<const LatticeAtom&>(a);
  os << "Energy: " << a.Energy << " (eV)\n";
  os << "Dir " << a.Dir << "\n";
  os << "Abs " << a.Abs << "\n";
  os << "Org " << a.Org << "\n";
  os << " Ghi = " << a.Ghi << "\n";
  // A State outside 0 to 12 is printed under the name of state 0.
  const int state = (a.State >= 0 && a.State < kNumberOfStates) ? a.State : 0;
  os << StateName[state] << "\n\n";
  return os;
}

namespace {
void WriteComponents(std::ostream& os, const Vector& v, const CrystalFrame& frame) {
  const Vector c = FrameComponents(frame, v);
  os << "\t" << std::setw(9) << c.x << "\t" << c.y << "\t" << c.z << "\n";
}
}  // namespace

void WriteXYZ(std::ostream& os, const Atom& a, const CrystalFrame& frame, bool withOrigin) {
  const char element = static_cast<char>(a.Element);
  // Interstitials and projectiles are labelled "Si" plus the element byte, with an optional "N"
  // line at their origin. Every other state is labelled "C" at its position.
  if (a.State == INTERSTITIAL || a.State == PROJECTILE) {
    os << "Si" << element;
    WriteComponents(os, a.Abs, frame);
    if (withOrigin) {
      os << "N" << element;
      WriteComponents(os, a.Org, frame);
    }
  } else {
    os << "C" << element;
    WriteComponents(os, a.Abs, frame);
  }
}

}  // namespace morvex
