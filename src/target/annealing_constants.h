// The constants of dynamic annealing in the damage model, and their defaults
// by the atomic number of the ion whose cascade makes the damage. The
// surviving fraction of the displaced atoms follows an Arrhenius law,
//   s = CteD * DoseRate * 1.62e-13 * exp((CteB + CteC * f) / kT),  at most 1,
// with f the local amorphous fraction. Light ions make dilute cascades whose
// Frenkel pairs mostly recombine at room temperature; heavy ions make dense
// ones that leave amorphous pockets: the prefactor CteD carries that.
#pragma once

namespace morvex {

struct AnnealingConstants {
  double cteB = 0.0;  // eV, activation energy of annealing in an undamaged crystal
  double cteC = 0.0;  // eV, its growth with the local amorphous fraction
  double cteD = 0.0;  // prefactor of the surviving fraction
};

// Defaults of a species, calibrated against the doses that amorphize silicon
// at room temperature; between the tabulated atomic numbers log(CteD) is
// interpolated linearly in Z, beyond them the nearest entry holds.
AnnealingConstants DefaultAnnealing(int atomicNumber);

// The input's constants win over the species default one by one; a NaN
// constant of the input means "not given".
AnnealingConstants WithInputConstants(const AnnealingConstants& speciesDefault, const AnnealingConstants& input);

// Surviving fraction of an event at local amorphous fraction f (0 to 1),
// dose rate (ions/cm^2/s) and temperature (K); 1 at 0 K and below.
double SurvivingFraction(const AnnealingConstants& a, double f, double doseRate, double temperature);

}  // namespace morvex
