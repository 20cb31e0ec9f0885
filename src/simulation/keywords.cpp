/*
 * Binds each input keyword to the field it fills: the implant record passed in, the simulation's
 * parameters_, its layer record, its model tables or its damage profile. Each Register call hands
 * the reader a keyword, a destination and, where given, bounds, a unit and reporting flags. RS0
 * and the constants CteB to CteD are set to NaN before registration, so a value the input gives
 * overwrites the NaN and one it omits stays NaN for later defaults. RegisterKeywords must
 * therefore run before the input is read, as ReadInput does.
 */
#include "simulation/keywords.h"

#include <limits>

#include "core/atom.h"
#include "input/implant_record.h"
#include "output/depth_bins.h"
#include "target/damage_profile.h"
#include "target/layer_record.h"

namespace morvex {

namespace {

// The collision tables end at 8.25 MeV: a higher energy would stop the run
// when the ion reaches them.
constexpr double kMaxIonEnergy = 8e6;  // eV
// Below this an energy is no implant but a number meant in keV: it is
// refused unless its unit is written (ENERGY 50 eV).
constexpr double kMinBareIonEnergy = 100.0;  // eV

}  // namespace

// `implant` is the local record that the keywords fill between NextSimulation markers. ReadInput
// resolves its RS0 separately from those already in s.simulations.
void RegisterKeywords(Input& in, Simulation& s, ImplantRecord& implant) {
  in.RegisterIntList("Projectiles", implant.projectiles);
  in.RegisterReal("ENERGY", implant.energy, {.high = kMaxIonEnergy, .unit = "eV", .bareLow = kMinBareIonEnergy});
  in.RegisterVector("DIR", implant.direction, {.vector = VectorKind::DIRECTION});
  in.RegisterInt("Miller", implant.Miller);
  // Tha is kept to ±90 degrees, while Phi below may take a full turn either way.
  in.RegisterReal("Tha", implant.Tha, {.low = -90.0, .high = 90.0, .unit = "degree"});
  in.RegisterReal("Phi", implant.Phi, {.low = -360.0, .high = 360.0, .unit = "degree"});
  in.RegisterReal("Divergence", implant.Divergence, {.low = 0.0, .high = 90.0, .unit = "degree"});
  in.RegisterInt("NumberOfImplants", implant.NumberOfImplants);
  in.RegisterReal("Dose", implant.dose, {.high = 1e20, .unit = "ions/cm²"});
  in.RegisterReal("Temperature", implant.temperature, {.high = 2000.0, .unit = "K"});
  // Bounds are passed as doubles even for integer keywords, as here and for DepthBins.
  in.RegisterInt("RareEvent", implant.RareEvent, {.low = 0.0, .high = 6.0, .unit = "decades"});
  // RS0 not given takes the default of the implanted species (ReadInput).
  for (double& rs0 : implant.RS0) rs0 = std::numeric_limits<double>::quiet_NaN();
  // Only entries still NaN after reading are replaced in ReadInput by DefaultRS0 of the implanted
  // species. Each given value must be above 0 (aboveLow) and at most 10.
  in.RegisterRealList("RS0", implant.RS0, false, {.low = 0.0, .high = 10.0, .aboveLow = true});
  in.RegisterNextSimulation("NextSimulation", s.simulations, implant);
  // EnergySpread is a choice from 0 to 2. EnergySigma and EnergyPercentage are bounded on their
  // own, with no link to it in this table.
  in.RegisterInt("EnergySpread", s.parameters_.EnergySpread, {.low = 0.0, .high = 2.0});
  in.RegisterReal("EnergySigma", s.parameters_.EnergySigma, {.low = 0.0, .unit = "eV"});
  in.RegisterReal("EnergyPercentage", s.parameters_.EnergyPercentage, {.low = 0.0, .high = 100.0, .unit = "%"});
  // POS has a unit but no vector kind, so any vector is taken, unlike ABC and FLAT, which must be
  // directions.
  in.RegisterVector("POS", s.parameters_.POS, {.unit = "Å"});
  in.RegisterInt("DivType", s.parameters_.DivType, {.low = 0.0, .high = 2.0});
  // The collision tables end at an impact parameter of 5 angstrom.
  in.RegisterReal("InteractionRadius", s.parameters_.interactionRadius,
                  {.low = 0.0, .high = 5.0, .aboveLow = true, .unit = "Å"});
  // aboveLow refuses 0 itself: ThresholdEnergy must be above 0 and at most 1e6 eV.
  in.RegisterReal("ThresholdEnergy", s.parameters_.thresholdEnergy,
                  {.low = 0.0, .high = 1e6, .aboveLow = true, .unit = "eV"});
  in.RegisterReal("GhiLimit", s.parameters_.ghiLimit, {.low = 0.0, .high = 100.0, .aboveLow = true, .unit = "Å"});
  // SimultaneousDistance and SD2 have only an upper bound of 100 Å.
  in.RegisterReal("SimultaneousDistance", s.parameters_.simultaneousDistance, {.high = 100.0, .unit = "Å"});
  in.RegisterReal("SD2", s.parameters_.SD2, {.high = 100.0, .unit = "Å"});
  in.RegisterSwitch("Verbose", s.parameters_.Verbose);
  in.RegisterInt("Seed1", s.parameters_.Seed1);
  in.RegisterInt("Seed2", s.parameters_.Seed2);
  in.RegisterInt("Randomize", s.parameters_.Randomize);
  in.RegisterVector("ABC", s.parameters_.ABC, {.vector = VectorKind::DIRECTION});
  // FLAT may be the zero vector. ReadInput then takes it as not given and picks a FLAT for ABC
  // (1,0,0) or (1,1,0) only.
  in.RegisterVector("FLAT", s.parameters_.FLAT, {.vector = VectorKind::DIRECTION_OR_ZERO});
  in.RegisterReal("Cut_Tha", s.parameters_.Cut_Tha, {.low = -90.0, .high = 90.0, .unit = "degree"});
  in.RegisterReal("Cut_Phi", s.parameters_.Cut_Phi, {.low = -360.0, .high = 360.0, .unit = "degree"});
  // WinA and WinB must be above 0 and at most 1e8 Å.
  in.RegisterReal("WinA", s.parameters_.WinA, {.low = 0.0, .high = 1e8, .aboveLow = true, .unit = "Å"});
  in.RegisterReal("WinB", s.parameters_.WinB, {.low = 0.0, .high = 1e8, .aboveLow = true, .unit = "Å"});
  in.RegisterSwitch("Therm", s.parameters_.Therm);
  // In Parameters, TurnedAmorphous defaults to 0 and ElectronicStraggling to 1. With
  // reportOnlyWhenOn and reportOnlyWhenOff, each is reported only when it differs from that
  // default.
  in.RegisterSwitch("TurnedAmorphous", s.parameters_.TurnedAmorphous, {.reportOnlyWhenOn = true});
  in.RegisterSwitch("ElectronicStraggling", s.parameters_.ElectronicStraggling, {.reportOnlyWhenOff = true});
  in.RegisterLong("MaxIterationsPerImplant", s.parameters_.MaxIterationsPerImplant, {.low = 1.0, .unit = "steps"});
  // Any depth: 0 or less abandons every atom where it starts, which tests of the launch use.
  in.RegisterReal("MaxDepth", s.parameters_.MaxDepth, {.unit = "Å"});
  in.RegisterInt("LevelOfSimulation", s.parameters_.LevelOfSimulation);
  // When no Atom is given, ReadInput adds two species itself, and the first of them becomes the
  // current species.
  in.RegisterAtoms("Atom", s.model.species);
  in.RegisterPairTable("SpecificPotential", s.model.potentials.type);
  in.RegisterInt("Amorphous", s.layer.kind, {.low = 0.0, .high = 2.0});
  in.RegisterVector("LatticeParameter", s.layer.latticeParameters, {.unit = "Å"});
  in.RegisterVector("Angles", s.layer.angles, {.unit = "degree"});
  // XTal and XTal2 fill the same site list and differ only by the flag passed.
  in.RegisterSites("XTal", s.layer.sites, false);
  in.RegisterSites("XTal2", s.layer.sites, true);
  // XMin and XMax only have to be at least 0 here. ReadInput warns when XMax − XMin is thinner
  // than the smallest lattice parameter.
  in.RegisterReal("XMin", s.layer.XMin, {.low = 0.0, .unit = "Å"});
  in.RegisterReal("XMax", s.layer.XMax, {.low = 0.0, .unit = "Å"});
  // Text keywords end in "[" and are bracketed in the input. ReadInput drops the trailing blank
  // the text reader leaves on such values.
  in.RegisterText("EDTFile[", s.layer.EDTFile);
  in.RegisterInt("EDTCreate", s.layer.EDTCreate, {.low = 0.0, .high = 1.0});
  // ReadInput checks the count of layers collected here against kMaxLayers.
  in.RegisterNextLayer("NextLayer", s.model.layers, s.layer);
  in.RegisterInt("REThreshold", s.parameters_.REThreshold, {.low = 0.0, .unit = "ions"});
  in.RegisterInt("REInterval", s.parameters_.REInterval, {.low = 0.0, .unit = "ions"});
  in.RegisterSwitch("REShow", s.parameters_.REShow);
  in.RegisterInt("REType", s.parameters_.REType);
  in.RegisterReal("pE", s.parameters_.pE, {.low = 0.0, .high = 1.0});
  in.RegisterReal("pX", s.parameters_.pX, {.low = 0.0, .high = 1.0});
  in.RegisterSwitch("PearsonIV", s.parameters_.PearsonIV);
  in.RegisterSwitch("ShowHisto1D", s.parameters_.ShowHisto1D);
  in.RegisterSwitch("ShowDamage", s.parameters_.ShowDamage);
  in.RegisterSwitch("FullDoseOutput", s.parameters_.FullDoseOutput);
  // HSTFile fills the implant record, not parameters_.HSTFile. ReadInput copies the last
  // simulation's name there afterwards.
  in.RegisterText("HSTFile[", implant.HSTFile);
  // DepthBins must be a whole number from 1 to kMaxDepthBins. DepthBinWidth below may be 0, which
  // leaves the binning to DepthBins.
  in.RegisterInt("DepthBins", s.parameters_.DepthBins,
                 {.low = 1.0, .high = kMaxDepthBins, .unit = "bins", .whole = true});
  in.RegisterReal("DepthBinWidth", s.parameters_.DepthBinWidth, {.low = 0.0, .high = 1e8, .unit = "Å"});
  // Each junction level must be above 0, while BackgroundDoping may be 0.
  in.RegisterRealList("JunctionLevels", s.parameters_.JunctionLevels, true,
                      {.low = 0.0, .high = 1e24, .aboveLow = true, .unit = "atoms/cm³"});
  in.RegisterReal("BackgroundDoping", s.parameters_.BackgroundDoping, {.low = 0.0, .high = 1e24, .unit = "atoms/cm³"});
  // ReadInput records the input lines of these four texts in keywordLines_ for the messages of
  // CheckGnuplotTexts.
  in.RegisterText("GPInit[", s.parameters_.GPInit);
  in.RegisterText("GPPlot[", s.parameters_.GPPlot);
  in.RegisterText("GPInitDamage[", s.parameters_.GPInitDamage);
  in.RegisterText("GPPlotDamage[", s.parameters_.GPPlotDamage);
  in.RegisterText("Stopping[", s.parameters_.Stopping);
  in.RegisterText("Ionization[", s.parameters_.Ionization);
  in.RegisterInt("PAUSE", s.parameters_.PAUSE);
  // RecombinationFactor and KinchinPeaseConstant only have to be at least 0. AmorphizationDensity
  // and DisplacementEnergy get no bounds here.
  in.RegisterReal("RecombinationFactor", s.parameters_.RecombinationFactor, {.low = 0.0});
  in.RegisterReal("KinchinPeaseConstant", s.parameters_.KinchinPeaseConstant, {.low = 0.0});
  in.RegisterReal("AmorphizationDensity", s.parameters_.AmorphizationDensity, {.unit = "atoms/cm³"});
  in.RegisterReal("CutOffEnergy", s.parameters_.CutOffEnergy, {.low = 0.0, .unit = "eV/Å³"});
  in.RegisterReal("DisplacementEnergy", s.parameters_.DisplacementEnergy, {.unit = "eV"});
  in.RegisterText("PreviousDamageFile[", s.parameters_.PreviousDamageFile);
  // SplitDoses in ReadInput turns these two implant fields into further simulations, and the
  // result is capped by kMaxSimulations.
  in.RegisterSwitch("DoseSplitting", implant.DoseSplitting);
  in.RegisterRealList("DoseDistribution", implant.doseDistribution, true,
                      {.low = 0.0, .high = 1e20, .aboveLow = true, .unit = "ions/cm²"});
  // Each simulation's report says which target it starts on; the switch
  // itself only when On, so the reports of stored inputs stay as they were.
  in.RegisterSwitch("FreshTarget", implant.FreshTarget, {.reportOnlyWhenOn = true});
  // ImplantationArea and DoseRate must both be above 0.
  in.RegisterReal("ImplantationArea", s.parameters_.ImplantationArea, {.low = 0.0, .aboveLow = true, .unit = "Å²"});
  in.RegisterSwitch("ASCII", s.parameters_.ASCII);
  in.RegisterReal("DoseRate", s.parameters_.DoseRate, {.low = 0.0, .aboveLow = true, .unit = "ions/(cm² s)"});
  // No bounds here: ReadInput checks 1 to kMaxIonsPerBatch with its own message.
  in.RegisterInt("IonsPerBatch", s.parameters_.IonsPerBatch, {.unit = "ions", .whole = true});
  // A setting of the farm, not of the physics: reported only when On, so the
  // reports of runs that do not use it stay as they were.
  in.RegisterSwitch("AcceptFewerWorkers", s.parameters_.AcceptFewerWorkers, {.reportOnlyWhenOn = true});
  // Where the per-ion lines go, not the physics: the same reports as before.
  in.RegisterSwitch("PrintIonLines", s.parameters_.PrintIonLines, {.reportOnlyWhenOn = true});

  // CteB, CteC and CteD not given take the defaults of the implanted species.
  s.tallies.damage.cteA = 1.0;
  // cteA gets 1.0 outright, while cteK and binWidth keep whatever the damage profile already
  // holds.
  s.tallies.damage.cteB = std::numeric_limits<double>::quiet_NaN();
  s.tallies.damage.cteC = std::numeric_limits<double>::quiet_NaN();
  s.tallies.damage.cteD = std::numeric_limits<double>::quiet_NaN();
  in.RegisterReal("CteA", s.tallies.damage.cteA);
  in.RegisterReal("CteB", s.tallies.damage.cteB, {.unit = "eV"});
  in.RegisterReal("CteC", s.tallies.damage.cteC, {.unit = "eV"});
  in.RegisterReal("CteD", s.tallies.damage.cteD);
  in.RegisterReal("CteK", s.tallies.damage.cteK);
  // binWidth is passed by ReadInput to CheckKeywordValues.
  in.RegisterReal("AnchoCajas", s.tallies.damage.binWidth, {.unit = "Å"});
}

}  // namespace morvex
