// The one-dimensional damage profile of a process: defect density against
// depth, grown by the collision events (Kinchin-Pease displacements that
// survive dynamic annealing, saturating at the amorphization density) and
// read by the amorphous test of the ion loop. It writes its own files
// ("Amorph1D.dat", "DDBC_1D.dat") into the output folder, a lower layer.
// Units: angstrom, eV, kelvin, densities in atoms per cubic angstrom.
#pragma once

#include <optional>

#include "core/atom.h"
#include "core/exit_status.h"
#include "output/output_folder.h"
#include "output/varhst.h"
#include "target/annealing_constants.h"

namespace morvex {

// The damage model of a simulation: what the input gives and the weight of a simulated ion.
struct DamageModel {
  double area = 100.0;           // implantation area, square angstrom
  int level = 1;                 // level of simulation
  double recombination = 0.06;   // recombination factor
  double kinchinPease = 0.8;     // Kinchin-Pease constant
  double amorphDensity = 4.99e-3;  // amorphization density, atoms per cubic angstrom
  double cutOffEnergy = 0.15;    // eV
  double displacementEnergy = 15.0;  // eV
  double doseRate = 1e11;
  double effectiveWeight = 1.0;  // real ions per simulated ion
  // Atomic number whose annealing constants an event of a moving species
  // uses, by species index; slot 0 serves the recoils, 0 a species absent.
  int cascadeZ[kMaxSpecies + 1] = {};
};

// One damage event of a collision: kind 'B' (a recoil left its site) or 'I'
// (energy deposited without displacement); energy already times the weight.
struct DamageEvent {
  double depth = 0.0;        // angstrom
  double energy = 0.0;       // eV, times the weight
  char kind = 'I';
  double weight = 1.0;       // statistical weight of the moving particle
  double temperature = 0.0;  // K
  int cascade = 0;           // species index of the moving ion, 0 for a recoil
};

struct DamageProfile {
  VarHst defects;          // atoms per cubic angstrom
  VarHst carriedFraction;  // exchanged between processes
  VarHst carriedDefects;   // exchanged between processes
  double area = 100.0;     // square angstrom
  double cutOffEnergy = 0.15;        // eV per cubic angstrom
  double displacementEnergy = 15.0;  // eV
  double recombination = 0.06;
  double kinchinPease = 0.8;
  double amorphDensity = 4.99e-3;  // atoms per cubic angstrom
  int level = 1;
  unsigned int events = 0;
  double doseRate = 1e11;
  // The input's constants; NaN in CteB, CteC or CteD takes the species default.
  double cteA = 0.0, cteB = 1.0, cteC = 0.7, cteD = 1e-30, cteK = 0.0;
  // The constants in force, by species index (slot 0: recoils), set by Begin.
  AnnealingConstants annealing[kMaxSpecies + 1];
  double binWidth = 0.0;  // angstrom; 0 or less keeps the current width
  double effectiveWeight = 1.0;
  double displacedTotal = 0.0;
  double batchDefects = 0.0;
  // Defect density this process added to `defects` since the last
  // TakeAdditions, kept in the binning of `defects`; it is what a worker
  // sends so that the master's profile grows with every worker's ions.
  VarHst added;

  DamageProfile() {
    defects.Fill(0.0f);
    carriedDefects.Fill(0.0f);
    carriedFraction.Fill(1.0f);
    added.Fill(0.0f);
  }

  // Start of a simulation. A fresh target (the first simulation, or one the
  // input starts fresh) is undamaged, in the binning of a new profile;
  // otherwise the damage of the earlier simulations stays. previousDamageFile:
  // an "Amorph1D.dat" of an earlier run (one trailing blank of the text
  // reader is dropped), or empty; it replaces either.
  void Begin(const DamageModel& model, bool freshTarget, const char* previousDamageFile);

  // Adds the surviving displacements of one event. An event larger than a
  // small step of the bin's amorphous fraction is taken in steps, so that
  // saturation and annealing follow the growing damage inside the event.
  void Add(const DamageEvent& event);

  // Writes "Amorph1D.dat" into the output folder.
  void Save(const OutputFolder& folder) const;

  // Defect density over the amorphization density at a depth, none in front of the target.
  std::optional<double> AmorphousFraction(double depth);

  // Appends the surviving displacements of the batch to "DDBC_1D.dat".
  void ReportBatch(const OutputFolder& folder);

  // Moves the additions since the last call into `out` (binning included)
  // and starts counting afresh.
  void TakeAdditions(VarHst& out);
  // Adds another process's additions bin by bin, saturating at the
  // amorphization density; both profiles end in the wider binning.
  void MergeAdditions(const VarHst& other);

 private:
  void ReadPrevious(const char* name);
};


}  // namespace morvex
