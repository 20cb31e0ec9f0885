/*
 * Builds a Simulation and gives it its default settings. The constructor seeds the generator and
 * points the engine, the stopping and the nuclear scattering at this object's own members;
 * SetDefaults then fills the parameters and some run state with values that input keywords may
 * replace, before Setup.
 */
#include "simulation/simulation.h"

#include <cstring>

#include "target/damage_profile.h"

namespace morvex {

// Set by the signal handler, which can reach nothing else.
volatile int gInterrupted = 0;

Simulation::Simulation() {
  // Fixed seeds make the generator usable at once; Setup reseeds it from Seed1 and Seed2.
  Seed(random, 1802, 9373);
  // These point into members of this same object, so they stay valid as long as it does.
  stopping_.tables = &model.stopping;
  engine.Physics = &physics;
  engine.SpeciesList = &model.species;
  engine.Damage = &tallies.damage;
  scattering.nuclear.Bind(model.species, model.potentials);
}

void Simulation::SetDefaults() {
  parameters_.interactionRadius = 2.7155;
  parameters_.thresholdEnergy = 10.0;
  parameters_.ghiLimit = 0.1;
  parameters_.simultaneousDistance = 0.5;
  parameters_.SD2 = 0.25;
  parameters_.WinA = 5.431;
  parameters_.WinB = 5.431;
  // The same call that sets parameters also seeds some ion, launch and tally state, which
  // BeginSimulation or the merge may reset later.
  ion_.partnerB2 = 1e10;
  parameters_.MaxDepth = 1e10;
  parameters_.pE = 0.0;
  parameters_.pX = 0.0;
  parameters_.Cut_Tha = 0.0;
  parameters_.Cut_Phi = 0.0;
  parameters_.EnergySigma = 0.0;
  parameters_.EnergyPercentage = 0.0;
  parameters_.RecombinationFactor = 0.06;
  parameters_.KinchinPeaseConstant = 0.8;
  parameters_.AmorphizationDensity = 4.99e21;
  parameters_.CutOffEnergy = 0.15;
  parameters_.DisplacementEnergy = 15.0;
  parameters_.ImplantationArea = 100.0;
  launch_.effectiveWeight = 1.0;
  parameters_.DoseRate = 1e11;
  tallies.cascadeArea = 0.0;
  counters_.largestLateral = 0.0;
  parameters_.POS = NullVector;
  parameters_.ABC = Vector(1.0, 0.0, 0.0);
  parameters_.FLAT = NullVector;
  parameters_.DivType = 1;
  parameters_.Randomize = 1;
  parameters_.Seed1 = 1234;
  parameters_.Seed2 = 5678;
  parameters_.Verbose = 0;
  parameters_.LevelOfSimulation = 1;
  parameters_.Therm = 1;
  ion_.collisionFound = 0;
  parameters_.REShow = 0;
  parameters_.REThreshold = 100;
  parameters_.REInterval = 100;
  parameters_.REType = 0;
  parameters_.PearsonIV = 0;
  parameters_.ShowHisto1D = 0;
  parameters_.ShowDamage = 0;
  ion_.rotated = 0;
  parameters_.EnergySpread = 0;
  parameters_.FullDoseOutput = 1;
  parameters_.ASCII = 0;
  parameters_.IonsPerBatch = 1;
  parameters_.AcceptFewerWorkers = 0;
  parameters_.PrintIonLines = 0;
  parameters_.TurnedAmorphous = 0;
  // The gnuplot texts and model names are fixed char arrays filled by strcpy, so any replacement
  // must fit their size.
  std::strcpy(parameters_.GPPlot, "t \"This work\"");
  std::strcpy(parameters_.GPInit, "");
  std::strcpy(parameters_.GPPlotDamage, "t \"This work\"");
  std::strcpy(parameters_.GPInitDamage, "");
  std::strcpy(parameters_.Stopping, "Our ");
  std::strcpy(parameters_.Ionization, "ZBL ");
  std::strcpy(parameters_.HSTFile, "Histo1D. ");
  std::strcpy(parameters_.PreviousDamageFile, "");
  launch_.numberOfImplants = 10;
  parameters_.MaxIterationsPerImplant = 100000;
  secondIterationLimit_ = 50;
  tallies.sigma0 = 0.0;
  counters_.totalPath = 0.0;
  parameters_.PAUSE = 0;

  model.potentials = SpecificPotentials();
  for (int& p : launch_.projectiles) p = 0;
  stopping_.rs0 = 1.8;
  // Default electronic models hold until Setup selects them from the Stopping and Ionization
  // texts.
  model.stopping.SetModels(ElectronicModels());
  tallies.damage.cteA = 0.0;
  tallies.damage.cteB = 1.0;
  tallies.damage.cteC = 0.7;
  tallies.damage.cteD = 1e-30;
  tallies.damage.cteK = 0.0;
}

}  // namespace morvex
