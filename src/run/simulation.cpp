/*
 * Builds a Simulation and fills its defaults. The constructor points the stopping, engine and
 * scattering members at the model, physics and tallies held in this same object. SetDefaults
 * presets the input parameters, the projectile list and the damage constants.
 */
#include "run/simulation.h"

#include <cstring>

#include "output/damage_profile.h"

namespace morvex {

// Set by the signal handler, which can reach nothing else.
volatile int gInterrupted = 0;

Simulation::Simulation() {
  // The fixed seed makes the generator usable before Setup reseeds it from Seed1 and Seed2.
  Seed(random, 1802, 9373);
  stopping.tables = &model.stopping;
  engine.Physics = &physics;
  engine.SpeciesList = &model.species;
  engine.Damage = &tallies.damage;
  scattering.nuclear.Bind(model.species, model.potentials);
}

void Simulation::SetDefaults() {
  interactionRadius = 2.7155;
  thresholdEnergy = 10.0;
  ghiLimit = 0.1;
  simultaneousDistance = 0.5;
  SD2 = 0.25;
  WinA = 5.431;
  WinB = 5.431;
  partnerB2 = 1e10;
  MaxDepth = 1e10;
  pE = 0.0;
  pX = 0.0;
  Cut_Tha = 0.0;
  Cut_Phi = 0.0;
  EnergySigma = 0.0;
  EnergyPercentage = 0.0;
  RecombinationFactor = 0.06;
  KinchinPeaseConstant = 0.8;
  AmorphizationDensity = 4.99e21;
  CutOffEnergy = 0.15;
  DisplacementEnergy = 15.0;
  ImplantationArea = 100.0;
  effectiveWeight = 1.0;
  DoseRate = 1e11;
  tallies.cascadeArea = 0.0;
  largestLateral = 0.0;
  for (double& d : doseDistribution) d = 0.0;
  POS = NullVector;
  ABC = Vector(1.0, 0.0, 0.0);
  FLAT = NullVector;
  DivType = 1;
  Randomize = 1;
  Seed1 = 1234;
  Seed2 = 5678;
  Verbose = 0;
  LevelOfSimulation = 1;
  Therm = 1;
  collisionFound = 0;
  REShow = 0;
  REThreshold = 100;
  REInterval = 100;
  REType = 0;
  PearsonIV = 0;
  ShowHisto1D = 0;
  ShowDamage = 0;
  rotated = 0;
  EnergySpread = 0;
  FullDoseOutput = 1;
  ASCII = 0;
  IonsPerBatch = 1;
  // The text defaults are copied into fixed char arrays.
  std::strcpy(GPPlot, "t \"This work\"");
  std::strcpy(GPInit, "");
  std::strcpy(GPPlotDamage, "t \"This work\"");
  std::strcpy(GPInitDamage, "");
  std::strcpy(Stopping, "Our ");
  std::strcpy(Ionization, "ZBL ");
  std::strcpy(HSTFile, "Histo1D. ");
  std::strcpy(PreviousDamageFile, "");
  NumberOfImplants = 10;
  MaxIterationsPerImplant = 100000;
  secondIterationLimit = 50;
  tallies.sigma0 = 0.0;
  totalPath = 0.0;
  PAUSE = 0;

  model.potentials = SpecificPotentials();
  for (int& p : projectiles) p = 0;
  stopping.rs0 = 1.8;
  model.stopping.SetModels(ElectronicModels());
  // RegisterKeywords also presets cteA to cteD, to 1 and three NaNs, so whichever of the two runs
  // later decides the value a missing keyword leaves.
  tallies.damage.cteA = 0.0;
  tallies.damage.cteB = 1.0;
  tallies.damage.cteC = 0.7;
  tallies.damage.cteD = 1e-30;
  tallies.damage.cteK = 0.0;
}

}  // namespace morvex
