#include "physics/rs0_defaults.h"

namespace morvex {

namespace {

constexpr double kRS0 = 1.85;  // bohr

struct Entry {
  int Z;
  double rs0;  // bohr
};
// P: the SIMS ranges in (100) silicon from 100 keV to 1.5 MeV lie 14 % below
// those of 1.85 on average; a denser screening gas raises the effective
// charge and with it the stopping. B, and the heavy ions in amorphous
// silicon, show no such bias.
constexpr Entry kTable[] = {{15, 1.70}};

}  // namespace

double DefaultRS0(int atomicNumber) {
  for (const Entry& e : kTable) {
    if (e.Z == atomicNumber) return e.rs0;
  }
  return kRS0;
}

}  // namespace morvex
