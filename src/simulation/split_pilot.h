// The depths at which rare-event splitting halves an ion, learned before the
// simulation counts any ion: a pilot of ions whose records only teach the
// thresholds and are then dropped. Without it the first ions would run
// before any threshold is learned and keep their full weight deep in the
// tail, where the ions after them weigh down to 1/2^zones; one of them
// would make a spike that sets the junction depths. The pilot's thresholds
// are refreshed after every quarter of it, so that its later ions split
// and the deep thresholds are learned from more than a handful of ions.
// Any thresholds learned from other ions leave a profile unbiased: a split
// only shares an ion's weight among its copies.
#pragma once

#include "output/hist.h"
#include "simulation/tallies.h"

namespace morvex {

// What a pilot is for: its number of ions, the projectile species it learns
// for (species indices, `count` of them), and their histograms' set-up.
struct PilotPlan {
  unsigned int ions = 0;  // 0: no pilot
  const int* species = nullptr;
  int count = 0;
  int rareEvent = 0;            // decades of splitting
  double maxDepthLimit = 0.0;   // angstrom, MaxDepth
  double dose = 0.0;            // ions/cm^2
};

class SplitPilot {
 public:
  void Begin(const PilotPlan& plan);
  // Whether this simulation has a pilot at all, and whether it still needs ions.
  bool Planned() const { return ions_ > 0; }
  bool Running() const { return merged_ < ions_; }
  unsigned int Remaining() const { return Running() ? ions_ - merged_ : 0; }
  // One final record of a pilot ion: depth and distance in angstrom.
  void Add(int species, const IonRecord& record);
  // Ends a pilot ion. After every quarter of the pilot the thresholds of the
  // simulation's histograms `hists` (by species index) become those the
  // pilot's records give, with the depth range the energy-triggered split
  // reads. Ions after the end teach nothing more.
  void EndIon(Hist* hists);

 private:
  Hist learned_[kTallySlots];
  int species_[kTallySlots] = {};
  int count_ = 0;
  unsigned int ions_ = 0;
  unsigned int merged_ = 0;
};

}  // namespace morvex
