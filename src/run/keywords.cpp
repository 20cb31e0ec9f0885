#include "run/keywords.h"

#include "core/atom.h"
#include "input/implant_record.h"
#include "output/damage_profile.h"
#include "target/layer_record.h"

namespace morvex {

void RegisterKeywords(Input& in, Simulation& s, ImplantRecord& implant) {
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
  in.RegisterInt("EnergySpread", s.EnergySpread);
  in.RegisterReal("EnergySigma", s.EnergySigma);
  in.RegisterReal("EnergyPercentage", s.EnergyPercentage);
  in.RegisterVector("POS", s.POS);
  in.RegisterInt("DivType", s.DivType);
  in.RegisterReal("InteractionRadius", s.interactionRadius);
  in.RegisterReal("ThresholdEnergy", s.thresholdEnergy);
  in.RegisterReal("GhiLimit", s.ghiLimit);
  in.RegisterReal("SimultaneousDistance", s.simultaneousDistance);
  in.RegisterReal("SD2", s.SD2);
  in.RegisterSwitch("Verbose", s.Verbose);
  in.RegisterInt("Seed1", s.Seed1);
  in.RegisterInt("Seed2", s.Seed2);
  in.RegisterInt("Randomize", s.Randomize);
  in.RegisterVector("ABC", s.ABC);
  in.RegisterVector("FLAT", s.FLAT);
  in.RegisterReal("Cut_Tha", s.Cut_Tha);
  in.RegisterReal("Cut_Phi", s.Cut_Phi);
  in.RegisterReal("WinA", s.WinA);
  in.RegisterReal("WinB", s.WinB);
  in.RegisterSwitch("Therm", s.Therm);
  in.RegisterLong("MaxIterationsPerImplant", s.MaxIterationsPerImplant);
  in.RegisterReal("MaxDepth", s.MaxDepth);
  in.RegisterInt("LevelOfSimulation", s.LevelOfSimulation);
  in.RegisterAtoms("Atom", s.model.species);
  in.RegisterPairTable("SpecificPotential", s.model.potentials.type);
  in.RegisterInt("Amorphous", s.layer.kind);
  in.RegisterVector("LatticeParameter", s.layer.latticeParameters);
  in.RegisterVector("Angles", s.layer.angles);
  in.RegisterSites("XTal", s.layer.sites, false);
  in.RegisterSites("XTal2", s.layer.sites, true);
  in.RegisterReal("XMin", s.layer.XMin);
  in.RegisterReal("XMax", s.layer.XMax);
  in.RegisterText("EDTFile[", s.layer.EDTFile);
  in.RegisterInt("EDTCreate", s.layer.EDTCreate);
  in.RegisterNextLayer("NextLayer", s.model.layers, s.layer);
  in.RegisterInt("REThreshold", s.REThreshold);
  in.RegisterInt("REInterval", s.REInterval);
  in.RegisterSwitch("REShow", s.REShow);
  in.RegisterInt("REType", s.REType);
  in.RegisterReal("pE", s.pE);
  in.RegisterReal("pX", s.pX);
  in.RegisterSwitch("PearsonIV", s.PearsonIV);
  in.RegisterSwitch("ShowHisto1D", s.ShowHisto1D);
  in.RegisterSwitch("ShowDamage", s.ShowDamage);
  in.RegisterSwitch("FullDoseOutput", s.FullDoseOutput);
  in.RegisterText("HSTFile[", s.HSTFile);
  in.RegisterText("GPInit[", s.GPInit);
  in.RegisterText("GPPlot[", s.GPPlot);
  in.RegisterText("GPInitDamage[", s.GPInitDamage);
  in.RegisterText("GPPlotDamage[", s.GPPlotDamage);
  in.RegisterText("Stopping[", s.Stopping);
  in.RegisterText("Ionization[", s.Ionization);
  in.RegisterInt("PAUSE", s.PAUSE);
  in.RegisterReal("RecombinationFactor", s.RecombinationFactor);
  in.RegisterReal("KinchinPeaseConstant", s.KinchinPeaseConstant);
  in.RegisterReal("AmorphizationDensity", s.AmorphizationDensity);
  in.RegisterReal("CutOffEnergy", s.CutOffEnergy);
  in.RegisterReal("DisplacementEnergy", s.DisplacementEnergy);
  in.RegisterText("PreviousDamageFile[", s.PreviousDamageFile);
  in.RegisterSwitch("DoseSplitting", implant.DoseSplitting);
  in.RegisterRealList("DoseDistribution", implant.doseDistribution, true);
  in.RegisterReal("ImplantationArea", s.ImplantationArea);
  in.RegisterSwitch("ASCII", s.ASCII);
  in.RegisterReal("DoseRate", s.DoseRate);
  in.RegisterInt("IonsPerBatch", s.IonsPerBatch);

  // The damage constants start from the values of the damage model of the input.
  s.tallies.damage.cteA = 1.0;
  s.tallies.damage.cteB = 1e-21;
  in.RegisterReal("CteA", s.tallies.damage.cteA);
  in.RegisterReal("CteB", s.tallies.damage.cteB);
  in.RegisterReal("CteC", s.tallies.damage.cteC);
  in.RegisterReal("CteD", s.tallies.damage.cteD);
  in.RegisterReal("CteK", s.tallies.damage.cteK);
  in.RegisterReal("AnchoCajas", s.tallies.damage.binWidth);
}

}  // namespace morvex
