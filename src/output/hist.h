// Depth histogram of the stopped virtual ions of one projectile species, with
// the splitting thresholds that the master sends to its workers.
#pragma once

namespace morvex {

constexpr int kMaxZones = 20;

struct Hist {
  double dose = 0.0;
  double realIons = 0.0;
  double maxDistance = 0.0;
  int rareEvent = 0;
  int zones = 0;
  double zoneDepth[kMaxZones] = {};
  double maxDepth = 1.0;  // angstrom
  double minDepth = 0.0;  // angstrom
  double outside = 0.0;
};

// One per species index 1..10; slot 0 stays empty.
extern Hist gHist[11];

}  // namespace morvex
