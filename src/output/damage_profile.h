// The one-dimensional damage profile of a process: defect density against
// depth, grown by the collision events and read by the amorphous test.
#pragma once

#include "output/varhst.h"

namespace morvex {

struct DamageProfile {
  VarHst defects;          // atoms per cubic angstrom
  VarHst carriedFraction;  // exchanged between processes
  VarHst carriedDefects;   // exchanged between processes
  double area = 100.0;     // square angstrom
  double cutOffEnergy = 0.15;
  double displacementEnergy = 15.0;  // eV
  double recombination = 0.06;
  double kinchinPease = 0.8;
  double amorphDensity = 4.99e-3;  // atoms per cubic angstrom
  int level = 1;
  unsigned int events = 0;
  double doseRate = 1e11;
  double cteA = 0.0, cteB = 1.0, cteC = 0.7, cteD = 1e-30, cteK = 0.0;
  double binWidth = 0.0;  // angstrom; 0 or less keeps the current width
  double effectiveWeight = 1.0;
  double displacedTotal = 0.0;
  double batchDefects = 0.0;

  DamageProfile() {
    defects.Fill(0.0f);
    carriedDefects.Fill(0.0f);
    carriedFraction.Fill(1.0f);
  }
};

extern DamageProfile gDamage;

}  // namespace morvex
