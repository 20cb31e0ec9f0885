#include <cstdio>
#include <iostream>

#include "core/crystal_frame.h"
#include "engine/engine_physics.h"
#include "output/damage_profile.h"
#include "physics/inel.h"
#include "physics/stopping.h"
#include "run/simulation.h"
#include "target/layers.h"
#include "target/thermal.h"

namespace morvex {

void Simulation::Setup(int /*argc*/, char** /*argv*/, int buildTables, int /*openPlots*/) {
  SelectElectronicModels(Stopping, Ionization, Verbose);
  cellRange = 1.5;
  ghiLimit += 1.0862e-05;
  if (simultaneousDistance < 0.0) simultaneousDistance = 0.0;
  if (SD2 < 0.0) SD2 = 0.0;
  // Species the electronic stopping and friction tables cannot hold are refused now.
  CheckStoppingSpecies();
  CheckFrictionSpecies();
  Seed(random, Seed1, Seed2);
  Vector flat = FLAT;
  if (flat == NullVector) flat = ABC == Vector(1.0, 1.0, 0.0) ? Vector(0.0, 0.0, 1.0) : Vector(0.0, 1.0, 0.0);
  BuildCrystalFrame(gCrystalFrame, ABC, flat, Cut_Tha, Cut_Phi, Verbose);
  if (buildTables) scattering.LoadTables();
  layerGeometry.cellRange = cellRange;
  layerGeometry.interactionRadius = interactionRadius;
  layerGeometry.ghiLimit = ghiLimit;
  layerGeometry.simultaneousDistance = simultaneousDistance;
  BuildLayers(layerGeometry, crystals, gLayerList, buildTables, Verbose);
  crystal = crystals.First();
  layer = gLayerList.First();
  gCurrentLayerIndex = 0;
  engine.Init(crystal.CellEdges, interactionRadius, ghiLimit, thresholdEnergy, SD2, temperature);
  LinkNearAtoms(NearAtoms);
  cascadeArea = 0.0;
  pathSum = 0.0;
  Sigma_0 = 0.0;
  gDamage.displacedTotal = 0.0;
}

void Simulation::BeginSimulation(const ImplantRecord& entry, int index) {
  for (int i = 0; i < 10; ++i) gProjectiles[i] = entry.projectiles[i];
  currentSpecies = entry.implantedAtom;
  energy = entry.energy;
  Miller = entry.Miller;
  beamDirection = entry.direction;
  Tha = entry.Tha;
  Phi = entry.Phi;
  Divergence = entry.Divergence;
  NumberOfImplants = static_cast<unsigned int>(entry.NumberOfImplants);
  dose = entry.dose;
  temperature = entry.temperature;
  RareEvent = entry.RareEvent;
  DoseSplitting = entry.DoseSplitting;
  for (int i = 0; i < 5; ++i) gRS0Values[i] = entry.RS0[i];
  gCurrentRS0 = entry.RS0[0];
  // The reference line of the lateral statistics.
  engine.BeamDir = beamDirection.Normalized();
  ThermalAmplitudes(AtomList, Therm == 1 ? temperature : -1.0);
  if (gProjectiles[0] == 0) gProjectiles[0] = entry.implantedAtom;
  batchNumber = 1;
  rotationCount = 0;
  totalIterations = 0;
  totalRecords = 0;
  collisionFound = 0;
  totalPath = 0.0;
  engine.PartnerTotal = 0;
  windowA = WinA;
  windowB = WinB;
  effectiveWeight = dose * ImplantationArea / (static_cast<double>(NumberOfImplants) * 1e16);
  gDamage.Begin(ImplantationArea, LevelOfSimulation, RecombinationFactor, KinchinPeaseConstant,
                AmorphizationDensity * 1e-24, CutOffEnergy, DisplacementEnergy, index == 0,
                PreviousDamageFile, DoseRate, effectiveWeight);
  std::cout << "\n    Ion      Depth (nm)    Stat weigth      Path (nm)    Cascade time (sec.)\n"
            << " -----------------------------------------------------------------------------\n";
  std::cout.setf(std::ios::fixed, std::ios::floatfield);
  std::cout.precision(4);
}

}  // namespace morvex
