#include "target/annealing_constants.h"

#include <cmath>
#include <iterator>

namespace morvex {

namespace {

// eV to joule, Boltzmann constant (J/K), and the scale of the dose-rate term.
constexpr double kElectronVolt = 1.602e-19;
constexpr double kBoltzmann = 1.38e-23;
constexpr double kDoseRateScale = 1.62e-13;

// One activation energy for every species (room temperature anneals light-ion
// damage, 400 K nearly any): the dose that amorphizes grows about fivefold
// from 300 K to 350 K and the survival reaches 1 well above liquid nitrogen.
constexpr double kActivation = 0.3;  // eV
// Damage eases its own survival: exp(0.14 eV f / kT) = exp(5.4 f) at 300 K
// turns a bin from 10 % to 90 % amorphous over a factor of about three in
// dose, as measured, without running away.
constexpr double kDamageActivation = 0.14;  // eV

struct Entry {
  int Z;
  double cteD;
};
// CteD by the ion's atomic number: the surviving fraction of an undamaged
// crystal at 300 K and 1e11 ions/(cm^2 s) is CteD times 1783. Fitted, with the
// displacements of the default level of simulation, so that the peak of the
// damage reaches 90 % of the amorphization density at the measured doses of a
// continuous amorphous layer (B none up to 1e16; Si, P 5e14-2e15; Ge
// 2e14-5e14; As 1e14-3e14; In, Sb 5e13-1.5e14). C, N and F have no
// measurement here: they follow the rule between B and Si.
constexpr Entry kTable[] = {
    {5, 1.12e-6},   // B
    {6, 1.31e-6},   // C
    {7, 1.53e-6},   // N
    {9, 2.09e-6},   // F
    {14, 4.10e-6},  // Si
    {15, 4.10e-6},  // P
    {32, 4.60e-6},  // Ge
    {33, 6.96e-6},  // As
    {49, 1.10e-5},  // In
    {51, 1.21e-5},  // Sb
};

double TableCteD(int Z) {
  const Entry* first = std::begin(kTable);
  const Entry* last = std::end(kTable) - 1;
  if (Z <= first->Z) return first->cteD;
  if (Z >= last->Z) return last->cteD;
  for (const Entry* e = first; e < last; ++e) {
    const Entry& next = e[1];
    if (Z > next.Z) continue;
    const double t = static_cast<double>(Z - e->Z) / (next.Z - e->Z);
    return std::exp((1.0 - t) * std::log(e->cteD) + t * std::log(next.cteD));
  }
  return last->cteD;
}

}  // namespace

AnnealingConstants DefaultAnnealing(int atomicNumber) {
  return {kActivation, kDamageActivation, TableCteD(atomicNumber)};
}

AnnealingConstants WithInputConstants(const AnnealingConstants& speciesDefault, const AnnealingConstants& input) {
  return {std::isnan(input.cteB) ? speciesDefault.cteB : input.cteB,
          std::isnan(input.cteC) ? speciesDefault.cteC : input.cteC,
          std::isnan(input.cteD) ? speciesDefault.cteD : input.cteD};
}

double SurvivingFraction(const AnnealingConstants& a, double f, double doseRate, double temperature) {
  if (!(temperature > 0.0)) return 1.0;
  const double s = a.cteD * doseRate * kDoseRateScale *
                   std::exp((a.cteC * f + a.cteB) * kElectronVolt / (kBoltzmann * temperature));
  return s <= 1.0 ? s : 1.0;
}

}  // namespace morvex
