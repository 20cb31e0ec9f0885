/*
 * Prepares a run once and then each simulation within it. Setup builds the electronic models, the
 * plots, the random seeds, the crystal frame, the layers and the collision engine; SetupRole
 * decides whether plots open and whether tables are built. LoadImplant copies one implant record
 * into the simulation's working fields. BeginSimulation calls LoadImplant, then resets the
 * per-simulation histograms, counters and damage model and prints the ion-line header. It relies
 * on the model.frame and model.species that Setup has built.
 */
#include <cmath>
#include <cstdio>
#include <iostream>

#include "core/crystal_frame.h"
#include "output/damage_profile.h"
#include "output/hist.h"
#include "output/histo3d.h"
#include "physics/inel.h"
#include "physics/stopping.h"
#include "run/simulation.h"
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
  // A negative SD2 is clamped to 0 before engine.Init receives it.
  if (parameters_.SD2 < 0.0) parameters_.SD2 = 0.0;
  // Species the electronic stopping and friction tables cannot hold are refused now.
  CheckStoppingSpecies(model.species);
  CheckFrictionSpecies(model.species);
  Seed(random, parameters_.Seed1, parameters_.Seed2);
  Vector flat = parameters_.FLAT;
  // With no FLAT given, the flat is (0,0,1) when ABC is exactly (1,1,0) and (0,1,0) otherwise; for
  // example, the default ABC (1,0,0) gets (0,1,0).
  if (flat == NullVector) flat = parameters_.ABC == Vector(1.0, 1.0, 0.0) ? Vector(0.0, 0.0, 1.0) : Vector(0.0, 1.0, 0.0);
  BuildCrystalFrame(model.frame, parameters_.ABC, flat, parameters_.Cut_Tha, parameters_.Cut_Phi, parameters_.Verbose);
  engine.Frame = model.frame;
  outputFolder = OutputFolder(outputDirectory);
  ion_.launchPoint = parameters_.POS;
  pause = parameters_.PAUSE;
  if (role.buildTables) scattering.LoadTables();
  model.geometry = SearchLengths(parameters_.interactionRadius, parameters_.ghiLimit, parameters_.simultaneousDistance);
  BuildLayers(model, LayerBuild{.withTables = role.buildTables, .verbose = parameters_.Verbose != 0});
  EnterLayer(0);
  const LayerGeometry& lengths = model.geometry;
  engine.Init(crystal.CellEdges, lengths.interactionRadius, lengths.ghiLimit, parameters_.thresholdEnergy, parameters_.SD2, temperature);
  tallies.cascadeArea = 0.0;
  tallies.sigma0 = 0.0;
  tallies.damage.displacedTotal = 0.0;
}

void Simulation::LoadImplant(const ImplantRecord& entry) {
  // All ten slots are copied. An empty list (first slot 0) becomes the implanted atom alone.
  // projectileCount stops at the first 0, so {14, 5, 0, ...} gives 2.
  for (int i = 0; i < 10; ++i) projectiles[i] = entry.projectiles[i];
  if (projectiles[0] == 0) projectiles[0] = entry.implantedAtom;
  projectileCount = 0;
  while (projectileCount < 10 && projectiles[projectileCount] != 0) ++projectileCount;
  for (int i = 0; i < 10; ++i) doseDistribution[i] = entry.doseDistribution[i];
  doseSplitting = entry.DoseSplitting;
  ion_.currentSpecies = entry.implantedAtom;
  energy = entry.energy;
  millerDirection = entry.Miller;
  beamDirection = entry.direction;
  tilt = entry.Tha;
  twist = entry.Phi;
  divergence = entry.Divergence;
  numberOfImplants = static_cast<unsigned int>(entry.NumberOfImplants);
  dose = entry.dose;
  temperature = entry.temperature;
  rareEvent = entry.RareEvent;
  for (int i = 0; i < kMaxLayers; ++i) rs0Values[i] = entry.RS0[i];
  // Only the RS0 value of the current stopping layer is put into use here.
  stopping.rs0 = rs0Values[stopping.layer];
}

void Simulation::BeginSimulation(const ImplantRecord& entry, int index) {
  simulationStart = std::chrono::steady_clock::now();
  LoadImplant(entry);
  // A Miller value of 0 means the beam comes from the tilt and twist angles, replacing the DIR
  // vector.
  if (millerDirection == 0) beamDirection = BeamFromAngles(model.frame, tilt, twist);
  // The reference line of the lateral statistics.
  engine.BeamDir = beamDirection.Normalized();
  // Damage anneals at this simulation's temperature.
  engine.Temperature = temperature;
  ThermalAmplitudes(model.species, params().Therm == 1 ? temperature : -1.0, thermal);

  for (int i = 0; i < projectileCount; ++i) {
    // Only the histograms and maps of this ion's species are reset; the others keep what earlier
    // simulations left in them.
    tallies.hist[projectiles[i]].Initialize(rareEvent, params().MaxDepth, dose);
    tallies.maps[projectiles[i]].Clear();
  }
  // Energy-triggered splitting needs zones; the input's value serves every simulation that has them.
  pE = tallies.hist[entry.implantedAtom].zones == 0 ? 0.0 : params().pE;

  counters_.batchNumber = 1;
  counters_.rotationCount = 0;
  counters_.totalIterations = 0;
  counters_.totalRecords = 0;
  ion_.collisionFound = 0;
  counters_.totalPath = 0.0;
  engine.PartnerTotal = 0;
  windowA = params().WinA;
  windowB = params().WinB;
  // For example, dose 1e15, area 100 and 10 implants give 1e15·100/(10·1e16) = 1.
  effectiveWeight = dose * params().ImplantationArea / (static_cast<double>(numberOfImplants) * 1e16);
  DamageModel damageModel{params().ImplantationArea, params().LevelOfSimulation, params().RecombinationFactor, params().KinchinPeaseConstant,
                          params().AmorphizationDensity * 1e-24, params().CutOffEnergy, params().DisplacementEnergy, params().DoseRate,
                          effectiveWeight};
  SetCascadeSpecies(damageModel);
  // index 0 tells the damage profile that this is the first simulation of the run.
  tallies.damage.Begin(damageModel, index == 0, params().PreviousDamageFile);
  if (params().Verbose) {
    std::cout << "\tDose             = " << dose << "\n"
              << "\tN                = " << numberOfImplants << "\n"
              << "\tImplantationArea = " << params().ImplantationArea << "\n"
              << "\tWEffective       = " << effectiveWeight << "\n"
              << "\tNEffective       = " << numberOfImplants * effectiveWeight << "\n";
  }
  std::cout << "\n    Ion      Depth (nm)    Stat weigth      Path (nm)    Cascade time (sec.)\n"
            << " -----------------------------------------------------------------------------\n";
  // Fixed with 4 decimals, unless a verbose simulation has turned the numbers general.
  if (ionLineNotation == IonLineNotation::FIXED4) {
    // These stream settings stay on std::cout for all later output until changed, and the same
    // holds for the precision of 4.
    std::cout.setf(std::ios::fixed, std::ios::floatfield);
  } else {
    std::cout.unsetf(std::ios::floatfield);
  }
  std::cout.precision(4);
}

void Simulation::SetCascadeSpecies(DamageModel& damageModel) const {
  // Each atom of the ion anneals its own cascade; the recoils anneal as those
  // of the heaviest atom of the ion, which makes most of them.
  double heaviest = -1.0;
  for (int i = 0; i < projectileCount; ++i) {
    const Species& species = model.species.Goto(projectiles[i]);
    damageModel.cascadeZ[projectiles[i]] = species.Z;
    // Because the test is strictly greater, equal weights leave slot 0 with the first listed
    // species. Weights 11 then 31 give slot 0 the Z of the second.
    if (species.W > heaviest) {
      heaviest = species.W;
      damageModel.cascadeZ[0] = species.Z;
    }
  }
}

Vector BeamFromAngles(const CrystalFrame& frame, double thaDegrees, double phiDegrees) {
  constexpr double kPi = 3.141592654;
  const double theta = thaDegrees * kPi / 180.0;
  const double phi = phiDegrees * kPi / 180.0;
  // A tilt of 0 gives frame.X whatever the twist; a tilt of 90 with a twist of 0 gives frame.Z.
  return std::cos(theta) * frame.X + std::sin(theta) * std::sin(phi) * frame.Y +
         std::sin(theta) * std::cos(phi) * frame.Z;
}

}  // namespace morvex
