/*
 * Prepares a Simulation for its run and for each implant it runs. Setup runs once per process: it
 * picks the electronic stopping models, opens plot windows when asked, seeds the generator, builds
 * the crystal frame and the layers, enters layer 0 and initialises the engine. BeginSimulation
 * then takes one implant record through LoadImplant and derives the beam, thermal amplitudes,
 * histograms, rare-event pilot and damage model, and resets the counters before any ion is
 * launched. BeamFromAngles turns a tilt and twist into a crystal-frame direction.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "core/crystal_frame.h"
#include "output/hist.h"
#include "output/histo3d.h"
#include "physics/inel.h"
#include "physics/stopping.h"
#include "simulation/simulation.h"
#include "target/damage_profile.h"
#include "target/layers.h"
#include "target/thermal.h"

namespace morvex {

void Simulation::Setup(const SetupRole& role) {
  model.stopping.SetModels(SelectElectronicModels(parameters_.Stopping, parameters_.Ionization, parameters_.Verbose));
  // Every simulation ends with a picture of its profiles, windows or not.
  if (role.openPlots) plots.environment = DetectPlotEnvironment();
  if (role.openPlots && (parameters_.ShowHisto1D || parameters_.REShow || parameters_.ShowDamage)) {
    const PlotSwitches switches{parameters_.ShowHisto1D != 0, parameters_.REShow != 0, parameters_.ShowDamage != 0};
    plots.Open(plots.environment, outputDirectory, switches, role.inputName);
  }
  // A negative SD2 is clamped to 0 before engine.Init receives it below.
  if (parameters_.SD2 < 0.0) parameters_.SD2 = 0.0;
  // Species the electronic stopping and friction tables cannot hold are refused now.
  CheckStoppingSpecies(model.species);
  CheckFrictionSpecies(model.species);
  // Replaces the constructor's fixed seeds with the input's Seed1 and Seed2, so every later draw
  // follows the input.
  Seed(random, parameters_.Seed1, parameters_.Seed2);
  // Without electronic straggling the physics gets an empty StragglingSource, with no table and no
  // generator.
  physics.SetStraggling(parameters_.ElectronicStraggling != 0 ? StragglingSource{&model.straggling, &random}
                                                             : StragglingSource{});
  Vector flat = parameters_.FLAT;
  // A default flat follows ABC: (1,1,0) takes (0,0,1), and any other ABC, such as the default
  // (1,0,0), takes (0,1,0).
  if (flat == NullVector) flat = parameters_.ABC == Vector(1.0, 1.0, 0.0) ? Vector(0.0, 0.0, 1.0) : Vector(0.0, 1.0, 0.0);
  BuildCrystalFrame(model.frame, parameters_.ABC, flat, parameters_.Cut_Tha, parameters_.Cut_Phi, parameters_.Verbose);
  engine.Frame = model.frame;
  outputFolder_ = OutputFolder(outputDirectory);
  ion_.launchPoint = parameters_.POS;
  pause_ = parameters_.PAUSE;
  if (role.buildTables) scattering.LoadTables();
  model.geometry = SearchLengths(parameters_.interactionRadius, parameters_.ghiLimit, parameters_.simultaneousDistance);
  BuildLayers(model, LayerBuild{.withTables = role.buildTables, .verbose = parameters_.Verbose != 0});
  // Must come before engine.Init, which reads the CellEdges of the crystal that entering layer 0
  // makes current.
  EnterLayer(0);
  const LayerGeometry& lengths = model.geometry;
  // The temperature here is whatever launch_ holds at set-up time, before any BeginSimulation.
  engine.Init(crystal_.CellEdges, lengths.interactionRadius, lengths.ghiLimit, parameters_.thresholdEnergy, parameters_.SD2,
              launch_.temperature);
  tallies.cascadeArea = 0.0;
  tallies.sigma0 = 0.0;
  tallies.damage.displacedTotal = 0.0;
}

void Simulation::LoadImplant(const ImplantRecord& entry) {
  // Worked case: projectiles {B,F,F} give projectileCount 3, species {B,F}, atomsPerIon {1,2} and
  // ionName "BF2". A record whose first projectile is 0 becomes a one-atom ion of implantedAtom.
  for (int i = 0; i < 10; ++i) launch_.projectiles[i] = entry.projectiles[i];
  if (launch_.projectiles[0] == 0) launch_.projectiles[0] = entry.implantedAtom;
  launch_.projectileCount = 0;
  while (launch_.projectileCount < 10 && launch_.projectiles[launch_.projectileCount] != 0) ++launch_.projectileCount;
  launch_.speciesCount = 0;
  for (int i = 0; i < launch_.projectileCount; ++i) {
    int k = 0;
    while (k < launch_.speciesCount && launch_.species[k] != launch_.projectiles[i]) ++k;
    if (k == launch_.speciesCount) {
      launch_.species[launch_.speciesCount] = launch_.projectiles[i];
      // A new species starts at 0 and k equals its new index, so the increment below counts its
      // first atom.
      launch_.atomsPerIon[launch_.speciesCount++] = 0;
    }
    ++launch_.atomsPerIon[k];
  }
  launch_.ionName.clear();
  for (int k = 0; k < launch_.speciesCount; ++k) {
    launch_.ionName += model.species.Goto(launch_.species[k]).SymbolText();
    if (launch_.atomsPerIon[k] > 1) launch_.ionName += std::to_string(launch_.atomsPerIon[k]);
  }
  ion_.currentSpecies = entry.implantedAtom;
  launch_.energy = entry.energy;
  launch_.millerDirection = entry.Miller;
  launch_.beamDirection = entry.direction;
  launch_.tilt = entry.Tha;
  launch_.twist = entry.Phi;
  launch_.divergence = entry.Divergence;
  launch_.numberOfImplants = static_cast<unsigned int>(entry.NumberOfImplants);
  launch_.dose = entry.dose;
  launch_.temperature = entry.temperature;
  launch_.rareEvent = entry.RareEvent;
  for (int i = 0; i < kMaxLayers; ++i) launch_.rs0Values[i] = entry.RS0[i];
  // Uses the RS0 of the layer already current, so EnterLayer must have set stopping_.layer.
  stopping_.rs0 = launch_.rs0Values[stopping_.layer];
  launch_.histogramName = entry.HSTFile;
  launch_.history = entry.history;
}

void Simulation::BeginSimulation(const ImplantRecord& entry, int index) {
  simulationStart_ = std::chrono::steady_clock::now();
  LoadImplant(entry);
  // A Miller direction keeps the record's direction; otherwise tilt and twist set the beam.
  if (launch_.millerDirection == 0) launch_.beamDirection = BeamFromAngles(model.frame, launch_.tilt, launch_.twist);
  // The reference line of the lateral statistics.
  engine.BeamDir = launch_.beamDirection.Normalized();
  // Damage anneals at this simulation's temperature.
  engine.Temperature = launch_.temperature;
  // Therm 1 passes the implant temperature; any other value passes -1.0.
  ThermalAmplitudes(model.species, params().Therm == 1 ? launch_.temperature : -1.0, thermal_);

  for (int k = 0; k < launch_.speciesCount; ++k) {
    // A species' histogram gets the ion dose times its atoms per ion: BF2 at 1e15 gives F 2e15.
    tallies.hist[launch_.species[k]].Initialize(launch_.rareEvent, params().MaxDepth, launch_.dose * launch_.atomsPerIon[k]);
    tallies.maps[launch_.species[k]].Clear();
  }
  // Energy-triggered splitting needs zones; the input's value serves every simulation that has them.
  launch_.pE = tallies.hist[entry.implantedAtom].zones == 0 ? 0.0 : params().pE;
  // Splitting learns its depths from a pilot of REThreshold ions, never
  // longer than the simulation itself; REThreshold 0 learns them from the
  // counted ions as they come.
  const unsigned int pilotIons =
      launch_.rareEvent != 0 ? std::min(static_cast<unsigned int>(std::max(params().REThreshold, 0)),
                                        launch_.numberOfImplants)
                             : 0;
  splitPilot_.Begin({pilotIons, launch_.projectiles, launch_.projectileCount, launch_.rareEvent, params().MaxDepth,
                     launch_.dose});

  counters_.batchNumber = 1;
  counters_.rotationCount = 0;
  counters_.totalIterations = 0;
  counters_.totalRecords = 0;
  ion_.collisionFound = 0;
  counters_.totalPath = 0.0;
  engine.PartnerTotal = 0;
  launch_.windowA = params().WinA;
  launch_.windowB = params().WinB;
  // Real ions per simulated ion; 1e16 is square angstrom per square centimetre. Dose 1e15, area
  // 100, 10 implants: 1e17 / 1e17 = 1.0.
  launch_.effectiveWeight =
      launch_.dose * params().ImplantationArea / (static_cast<double>(launch_.numberOfImplants) * 1e16);
  // The 1e-24 turns a density per cubic centimetre into one per cubic angstrom.
  DamageModel damageModel{params().ImplantationArea, params().LevelOfSimulation, params().RecombinationFactor, params().KinchinPeaseConstant,
                          params().AmorphizationDensity * 1e-24, params().CutOffEnergy, params().DisplacementEnergy, params().DoseRate,
                          launch_.effectiveWeight};
  SetCascadeSpecies(damageModel);
  // Only a later simulation whose history starts DAMAGED keeps the damage left before it.
  const bool freshTarget = index == 0 || launch_.history.start != TargetHistory::Start::DAMAGED;
  tallies.damage.Begin(damageModel, freshTarget, params().PreviousDamageFile);
  if (params().Verbose) {
    std::cout << "\tDose             = " << launch_.dose << "\n"
              << "\tN                = " << launch_.numberOfImplants << "\n"
              << "\tImplantationArea = " << params().ImplantationArea << "\n"
              << "\tWEffective       = " << launch_.effectiveWeight << "\n"
              << "\tNEffective       = " << launch_.numberOfImplants * launch_.effectiveWeight << "\n";
  }
  // The lines of the ions go to their file (the master's, ions_SS.txt), and
  // to the standard output too only when asked for.
  simulationNumber_ = index + 1;
  // Ends the previous simulation's ion-line file before the new number is used.
  CloseIonLines();
  if (params().PrintIonLines) std::cout << kIonLinesHeader;
  // Fixed with 4 decimals, unless a verbose simulation has turned the numbers general.
  if (ionLineNotation_ == IonLineNotation::FIXED4) {
    std::cout.setf(std::ios::fixed, std::ios::floatfield);
  } else {
    std::cout.unsetf(std::ios::floatfield);
  }
  std::cout.precision(4);
}

// The strict comparison keeps the first of equally heavy atoms; slot 0 of cascadeZ holds the
// recoils' species.
void Simulation::SetCascadeSpecies(DamageModel& damageModel) const {
  // Each atom of the ion anneals its own cascade; the recoils anneal as those
  // of the heaviest atom of the ion, which makes most of them.
  double heaviest = -1.0;
  for (int i = 0; i < launch_.projectileCount; ++i) {
    const Species& species = model.species.Goto(launch_.projectiles[i]);
    damageModel.cascadeZ[launch_.projectiles[i]] = species.Z;
    if (species.W > heaviest) {
      heaviest = species.W;
      damageModel.cascadeZ[0] = species.Z;
    }
  }
}

// Tilt 0 gives frame.X; tilt 90 with twist 0 gives frame.Z, and with twist 90 gives frame.Y.
Vector BeamFromAngles(const CrystalFrame& frame, double thaDegrees, double phiDegrees) {
  constexpr double kPi = 3.141592654;
  const double theta = thaDegrees * kPi / 180.0;
  const double phi = phiDegrees * kPi / 180.0;
  return std::cos(theta) * frame.X + std::sin(theta) * std::sin(phi) * frame.Y +
         std::sin(theta) * std::cos(phi) * frame.Z;
}

}  // namespace morvex
