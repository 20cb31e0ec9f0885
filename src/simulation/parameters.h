// The keyword values of the input that are not per simulation or per layer,
// named as their keywords; filled by the reader and the setup, then read.
#pragma once

#include "core/atom.h"
#include "core/vector.h"

namespace morvex {

struct Parameters {
  double interactionRadius = 0;  // angstrom
  double thresholdEnergy = 0;    // eV
  double ghiLimit = 0;
  double simultaneousDistance = 0;  // angstrom
  double SD2 = 0;
  double WinA = 0;        // angstrom
  double WinB = 0;        // angstrom
  double MaxDepth = 0;    // angstrom
  double pX = 0;
  double Cut_Tha = 0;  // degree
  double Cut_Phi = 0;  // degree
  double EnergySigma = 0;
  double EnergyPercentage = 0;
  double RecombinationFactor = 0;
  double KinchinPeaseConstant = 0;
  double AmorphizationDensity = 0;  // atoms per cubic centimetre
  double CutOffEnergy = 0;
  double DisplacementEnergy = 0;  // eV
  double ImplantationArea = 0;    // square angstrom
  double DoseRate = 0;
  Vector POS;
  Vector ABC;
  Vector FLAT;
  int DivType = 0;
  int Randomize = 0;
  int Seed1 = 0;
  int Seed2 = 0;
  int Verbose = 0;
  int LevelOfSimulation = 0;
  int Therm = 0;
  int REShow = 0;
  int REThreshold = 0;
  int REInterval = 0;
  int REType = 0;
  int PearsonIV = 0;
  int ShowHisto1D = 0;
  int ShowDamage = 0;
  int EnergySpread = 0;
  int FullDoseOutput = 0;
  int ASCII = 0;
  int IonsPerBatch = 1;  // ions a worker simulates before it sends its results
  int AcceptFewerWorkers = 0;  // run on fewer than half the workers of "load"
  int PrintIonLines = 0;  // the per-ion lines on the standard output too, not only in their file
  // Amorphous layers and amorphized crystal as the layer's crystal turned at
  // random at close encounters (stored inputs), not as a random medium.
  int TurnedAmorphous = 0;
  // The electronic loss of each path fluctuates about its mean (Off: every
  // path loses exactly its mean, as stored inputs did).
  int ElectronicStraggling = 1;
  char GPPlot[256] = {};
  char GPInit[256] = {};
  char GPPlotDamage[256] = {};
  char GPInitDamage[256] = {};
  char Stopping[80] = {};
  char Ionization[80] = {};
  char HSTFile[256] = {};
  char PreviousDamageFile[300] = {};
  // The summary's depth profile: bins of DepthBinWidth (angstrom) when above
  // 0, else DepthBins of them up to the deepest ion.
  int DepthBins = 100;
  double DepthBinWidth = 0;
  // Concentrations (atoms/cm^3) whose depths the summary gives, 0 ends the
  // list; and a background doping whose depth is the junction's (0: none).
  double JunctionLevels[kMaxLayers] = {1e17, 1e16};
  double BackgroundDoping = 0;
  long MaxIterationsPerImplant = 0;
  int PAUSE = 0;
  double pE = 0;
};

}  // namespace morvex
