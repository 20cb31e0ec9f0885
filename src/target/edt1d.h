// Radial electron density of an isolated atom, tabulated against the distance
// from the nucleus and interpolated linearly in ln(rho). Angstrom, electrons/A^3.
#pragma once

namespace morvex {

// Directory of the electron density files: $EDTDIR (a final slash added when
// missing), or "./Tables/".
const char* DensityTablesDirectory();

class EDT1D {
 public:
  static constexpr int kMaxPairs = 2000;
  // Fewest pairs that give the interpolation a proper bracket.
  static constexpr int kMinPairs = 4;

  // Reads "name" from the tables directory. A missing file ends the run with
  // status 300; a table of fewer than four pairs is refused the same way.
  // With report, completes the "# Reading (name) " line with the path and ND.
  void ReadTable(const char* name, int report);

  // rho(r); 0 for r <= 0. Radii outside the table extrapolate the first or last interval.
  double Density(double r) const;

  double r[kMaxPairs] = {0.0};
  double lnRho[kMaxPairs] = {0.0};
  int ND = 1;  // index of the last valid pair
};

}  // namespace morvex
