// What a simulation accumulates: the depth histograms and 3D maps per species
// index and the running means of the master's merge, and the damage profile
// (the master merges it; every process reads it and adds its own events).
#pragma once

#include "output/hist.h"
#include "output/histo3d.h"
#include "target/damage_profile.h"

namespace morvex {

// Slots of the per-species tallies, by species index (from 1).
constexpr int kTallySlots = 11;

struct Tallies {
  Hist hist[kTallySlots];
  Histo3D maps[kTallySlots];
  DamageProfile damage;
  double sigma0 = 0.0;       // square centimetre, running mean over the batches
  double cascadeArea = 0.0;  // square centimetre, running mean over the batches
};

}  // namespace morvex
