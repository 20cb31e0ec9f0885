#include "run/keywords.h"

#include "core/atom.h"
#include "input/implant_record.h"
#include "output/damage_profile.h"
#include "target/layer_record.h"

namespace morvex {

void RegisterKeywords(Input& in, Simulation& s, ImplantRecord& implant) {
  in.Register("Projectiles", TYPE_INT_LIST, implant.projectiles);
  in.Register("ENERGY", TYPE_REAL, &implant.energy);
  in.Register("DIR", TYPE_VECTOR, &implant.direction);
  in.Register("Miller", TYPE_INT, &implant.Miller);
  in.Register("Tha", TYPE_REAL, &implant.Tha);
  in.Register("Phi", TYPE_REAL, &implant.Phi);
  in.Register("Divergence", TYPE_REAL, &implant.Divergence);
  in.Register("NumberOfImplants", TYPE_INT, &implant.NumberOfImplants);
  in.Register("Dose", TYPE_REAL, &implant.dose);
  in.Register("Temperature", TYPE_REAL, &implant.temperature);
  in.Register("RareEvent", TYPE_INT, &implant.RareEvent);
  in.Register("RS0", TYPE_REAL_LIST, implant.RS0);
  in.Register("NextSimulation", TYPE_NEXT_SIMULATION, &s.simulations, &implant);
  in.Register("EnergySpread", TYPE_INT, &s.EnergySpread);
  in.Register("EnergySigma", TYPE_REAL, &s.EnergySigma);
  in.Register("EnergyPercentage", TYPE_REAL, &s.EnergyPercentage);
  in.Register("POS", TYPE_VECTOR, &s.POS);
  in.Register("DivType", TYPE_INT, &s.DivType);
  in.Register("InteractionRadius", TYPE_REAL, &s.interactionRadius);
  in.Register("ThresholdEnergy", TYPE_REAL, &s.thresholdEnergy);
  in.Register("GhiLimit", TYPE_REAL, &s.ghiLimit);
  in.Register("SimultaneousDistance", TYPE_REAL, &s.simultaneousDistance);
  in.Register("SD2", TYPE_REAL, &s.SD2);
  in.Register("Verbose", TYPE_SWITCH, &s.Verbose);
  in.Register("Seed1", TYPE_INT, &s.Seed1);
  in.Register("Seed2", TYPE_INT, &s.Seed2);
  in.Register("Randomize", TYPE_INT, &s.Randomize);
  in.Register("ABC", TYPE_VECTOR, &s.ABC);
  in.Register("FLAT", TYPE_VECTOR, &s.FLAT);
  in.Register("Cut_Tha", TYPE_REAL, &s.Cut_Tha);
  in.Register("Cut_Phi", TYPE_REAL, &s.Cut_Phi);
  in.Register("WinA", TYPE_REAL, &s.WinA);
  in.Register("WinB", TYPE_REAL, &s.WinB);
  in.Register("Therm", TYPE_SWITCH, &s.Therm);
  in.Register("MaxIterationsPerImplant", TYPE_LONG, &s.MaxIterationsPerImplant);
  in.Register("MaxDepth", TYPE_REAL, &s.MaxDepth);
  in.Register("LevelOfSimulation", TYPE_INT, &s.LevelOfSimulation);
  in.Register("Atom", TYPE_ATOM, &s.model.species);
  in.Register("SpecificPotential", TYPE_PAIR_TABLE, s.model.potentials.type);
  in.Register("Amorphous", TYPE_INT, &s.layer.kind);
  in.Register("LatticeParameter", TYPE_VECTOR, &s.layer.latticeParameters);
  in.Register("Angles", TYPE_VECTOR, &s.layer.angles);
  in.Register("XTal", TYPE_SITE, &s.layer.sites);
  in.Register("XTal2", TYPE_SITE_FULL, &s.layer.sites);
  in.Register("XMin", TYPE_REAL, &s.layer.XMin);
  in.Register("XMax", TYPE_REAL, &s.layer.XMax);
  in.RegisterText("EDTFile[", s.layer.EDTFile, sizeof(s.layer.EDTFile));
  in.Register("EDTCreate", TYPE_INT, &s.layer.EDTCreate);
  in.Register("NextLayer", TYPE_NEXT_LAYER, &s.model.layers, &s.layer);
  in.Register("REThreshold", TYPE_INT, &s.REThreshold);
  in.Register("REInterval", TYPE_INT, &s.REInterval);
  in.Register("REShow", TYPE_SWITCH, &s.REShow);
  in.Register("REType", TYPE_INT, &s.REType);
  in.Register("pE", TYPE_REAL, &s.pE);
  in.Register("pX", TYPE_REAL, &s.pX);
  in.Register("PearsonIV", TYPE_SWITCH, &s.PearsonIV);
  in.Register("ShowHisto1D", TYPE_SWITCH, &s.ShowHisto1D);
  in.Register("ShowDamage", TYPE_SWITCH, &s.ShowDamage);
  in.Register("FullDoseOutput", TYPE_SWITCH, &s.FullDoseOutput);
  in.RegisterText("HSTFile[", s.HSTFile, sizeof(s.HSTFile));
  in.RegisterText("GPInit[", s.GPInit, sizeof(s.GPInit));
  in.RegisterText("GPPlot[", s.GPPlot, sizeof(s.GPPlot));
  in.RegisterText("GPInitDamage[", s.GPInitDamage, sizeof(s.GPInitDamage));
  in.RegisterText("GPPlotDamage[", s.GPPlotDamage, sizeof(s.GPPlotDamage));
  in.RegisterText("Stopping[", s.Stopping, sizeof(s.Stopping));
  in.RegisterText("Ionization[", s.Ionization, sizeof(s.Ionization));
  in.Register("PAUSE", TYPE_INT, &s.PAUSE);
  in.Register("RecombinationFactor", TYPE_REAL, &s.RecombinationFactor);
  in.Register("KinchinPeaseConstant", TYPE_REAL, &s.KinchinPeaseConstant);
  in.Register("AmorphizationDensity", TYPE_REAL, &s.AmorphizationDensity);
  in.Register("CutOffEnergy", TYPE_REAL, &s.CutOffEnergy);
  in.Register("DisplacementEnergy", TYPE_REAL, &s.DisplacementEnergy);
  in.RegisterText("PreviousDamageFile[", s.PreviousDamageFile, sizeof(s.PreviousDamageFile));
  in.Register("DoseSplitting", TYPE_SWITCH, &implant.DoseSplitting);
  in.Register("DoseDistribution", TYPE_REAL_LIST_ZERO, implant.doseDistribution);
  in.Register("ImplantationArea", TYPE_REAL, &s.ImplantationArea);
  in.Register("ASCII", TYPE_SWITCH, &s.ASCII);
  in.Register("DoseRate", TYPE_REAL, &s.DoseRate);

  // The damage constants start from the values of the damage model of the input.
  s.tallies.damage.cteA = 1.0;
  s.tallies.damage.cteB = 1e-21;
  in.Register("CteA", TYPE_REAL, &s.tallies.damage.cteA);
  in.Register("CteB", TYPE_REAL, &s.tallies.damage.cteB);
  in.Register("CteC", TYPE_REAL, &s.tallies.damage.cteC);
  in.Register("CteD", TYPE_REAL, &s.tallies.damage.cteD);
  in.Register("CteK", TYPE_REAL, &s.tallies.damage.cteK);
  in.Register("AnchoCajas", TYPE_REAL, &s.tallies.damage.binWidth);
}

}  // namespace morvex
