/*
 * Binds each input keyword to the field it fills: the implant record being read, the run-wide
 * parameters, the layer being built, the model's species and potentials, and the damage tallies.
 * Each call pairs a keyword with a reference to its target, so a value read for that keyword lands
 * directly in these objects. NextSimulation and NextLayer are each given both the record being
 * filled and the list it goes into. The damage constants are preset before they are registered, so
 * a keyword left out of the input keeps its preset.
 */
#include "run/keywords.h"

#include <limits>

#include "core/atom.h"
#include "input/implant_record.h"
#include "output/damage_profile.h"
#include "target/layer_record.h"

namespace morvex {

void RegisterKeywords(Input& in, Simulation& s, ImplantRecord& implant) {
  // Keywords bound to `implant` belong to one simulation entry; from EnergySpread on, most targets
  // are in s.parameters_, which all simulations of the run share.
  in.RegisterIntList("Projectiles", implant.projectiles);
  in.RegisterReal("ENERGY", implant.energy);
  in.RegisterVector("DIR", implant.direction);
  in.RegisterInt("Miller", implant.Miller);
  in.RegisterReal("Tha", implant.Tha);
  in.RegisterReal("Phi", implant.Phi);
  in.RegisterReal("Divergence", implant.Divergence);
  in.RegisterInt("NumberOfImplants", implant.NumberOfImplants);
  in.RegisterReal("Dose", implant.dose);
  in.RegisterReal("Temperature", implant.temperature);
  in.RegisterInt("RareEvent", implant.RareEvent);
  in.RegisterRealList("RS0", implant.RS0, false);
  in.RegisterNextSimulation("NextSimulation", s.simulations, implant);
  in.RegisterInt("EnergySpread", s.parameters_.EnergySpread);
  in.RegisterReal("EnergySigma", s.parameters_.EnergySigma);
  in.RegisterReal("EnergyPercentage", s.parameters_.EnergyPercentage);
  in.RegisterVector("POS", s.parameters_.POS);
  in.RegisterInt("DivType", s.parameters_.DivType);
  in.RegisterReal("InteractionRadius", s.parameters_.interactionRadius);
  in.RegisterReal("ThresholdEnergy", s.parameters_.thresholdEnergy);
  in.RegisterReal("GhiLimit", s.parameters_.ghiLimit);
  in.RegisterReal("SimultaneousDistance", s.parameters_.simultaneousDistance);
  in.RegisterReal("SD2", s.parameters_.SD2);
  in.RegisterSwitch("Verbose", s.parameters_.Verbose);
  in.RegisterInt("Seed1", s.parameters_.Seed1);
  in.RegisterInt("Seed2", s.parameters_.Seed2);
  in.RegisterInt("Randomize", s.parameters_.Randomize);
  in.RegisterVector("ABC", s.parameters_.ABC);
  in.RegisterVector("FLAT", s.parameters_.FLAT);
  in.RegisterReal("Cut_Tha", s.parameters_.Cut_Tha);
  in.RegisterReal("Cut_Phi", s.parameters_.Cut_Phi);
  in.RegisterReal("WinA", s.parameters_.WinA);
  in.RegisterReal("WinB", s.parameters_.WinB);
  in.RegisterSwitch("Therm", s.parameters_.Therm);
  in.RegisterLong("MaxIterationsPerImplant", s.parameters_.MaxIterationsPerImplant);
  in.RegisterReal("MaxDepth", s.parameters_.MaxDepth);
  in.RegisterInt("LevelOfSimulation", s.parameters_.LevelOfSimulation);
  // Species, pair potentials and layer fields go to the model and to s.layer rather than to the
  // parameters.
  in.RegisterAtoms("Atom", s.model.species);
  in.RegisterPairTable("SpecificPotential", s.model.potentials.type);
  in.RegisterInt("Amorphous", s.layer.kind);
  in.RegisterVector("LatticeParameter", s.layer.latticeParameters);
  in.RegisterVector("Angles", s.layer.angles);
  // XTal and XTal2 write into the same site list and differ only in the last argument.
  in.RegisterSites("XTal", s.layer.sites, false);
  in.RegisterSites("XTal2", s.layer.sites, true);
  in.RegisterReal("XMin", s.layer.XMin);
  in.RegisterReal("XMax", s.layer.XMax);
  in.RegisterText("EDTFile[", s.layer.EDTFile);
  in.RegisterInt("EDTCreate", s.layer.EDTCreate);
  in.RegisterNextLayer("NextLayer", s.model.layers, s.layer);
  in.RegisterInt("REThreshold", s.parameters_.REThreshold);
  in.RegisterInt("REInterval", s.parameters_.REInterval);
  in.RegisterSwitch("REShow", s.parameters_.REShow);
  in.RegisterInt("REType", s.parameters_.REType);
  in.RegisterReal("pE", s.parameters_.pE);
  in.RegisterReal("pX", s.parameters_.pX);
  in.RegisterSwitch("PearsonIV", s.parameters_.PearsonIV);
  in.RegisterSwitch("ShowHisto1D", s.parameters_.ShowHisto1D);
  in.RegisterSwitch("ShowDamage", s.parameters_.ShowDamage);
  in.RegisterSwitch("FullDoseOutput", s.parameters_.FullDoseOutput);
  in.RegisterText("HSTFile[", s.parameters_.HSTFile);
  in.RegisterText("GPInit[", s.parameters_.GPInit);
  in.RegisterText("GPPlot[", s.parameters_.GPPlot);
  in.RegisterText("GPInitDamage[", s.parameters_.GPInitDamage);
  in.RegisterText("GPPlotDamage[", s.parameters_.GPPlotDamage);
  in.RegisterText("Stopping[", s.parameters_.Stopping);
  in.RegisterText("Ionization[", s.parameters_.Ionization);
  in.RegisterInt("PAUSE", s.parameters_.PAUSE);
  in.RegisterReal("RecombinationFactor", s.parameters_.RecombinationFactor);
  in.RegisterReal("KinchinPeaseConstant", s.parameters_.KinchinPeaseConstant);
  in.RegisterReal("AmorphizationDensity", s.parameters_.AmorphizationDensity);
  in.RegisterReal("CutOffEnergy", s.parameters_.CutOffEnergy);
  in.RegisterReal("DisplacementEnergy", s.parameters_.DisplacementEnergy);
  in.RegisterText("PreviousDamageFile[", s.parameters_.PreviousDamageFile);
  // DoseSplitting and DoseDistribution are per implant like the keywords at the top, even though
  // they are registered among the run-wide parameters.
  in.RegisterSwitch("DoseSplitting", implant.DoseSplitting);
  in.RegisterRealList("DoseDistribution", implant.doseDistribution, true);
  in.RegisterReal("ImplantationArea", s.parameters_.ImplantationArea);
  in.RegisterSwitch("ASCII", s.parameters_.ASCII);
  in.RegisterReal("DoseRate", s.parameters_.DoseRate);
  in.RegisterInt("IonsPerBatch", s.parameters_.IonsPerBatch);

  // CteB, CteC and CteD not given take the defaults of the implanted species.
  s.tallies.damage.cteA = 1.0;
  // NaN marks these three as not given, since any number read from the input replaces it and a
  // later test with std::isnan can tell the two cases apart.
  s.tallies.damage.cteB = std::numeric_limits<double>::quiet_NaN();
  s.tallies.damage.cteC = std::numeric_limits<double>::quiet_NaN();
  s.tallies.damage.cteD = std::numeric_limits<double>::quiet_NaN();
  in.RegisterReal("CteA", s.tallies.damage.cteA);
  in.RegisterReal("CteB", s.tallies.damage.cteB);
  in.RegisterReal("CteC", s.tallies.damage.cteC);
  in.RegisterReal("CteD", s.tallies.damage.cteD);
  // CteK and AnchoCajas get no preset here, so if the keyword is absent they keep whatever value
  // they already hold.
  in.RegisterReal("CteK", s.tallies.damage.cteK);
  in.RegisterReal("AnchoCajas", s.tallies.damage.binWidth);
}

}  // namespace morvex
