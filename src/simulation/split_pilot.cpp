#include "simulation/split_pilot.h"

#include <algorithm>

namespace morvex {

namespace {

constexpr unsigned int kRefreshesPerPilot = 4;

}  // namespace

void SplitPilot::Begin(const PilotPlan& plan) {
  ions_ = plan.ions;
  merged_ = 0;
  count_ = std::min(plan.count, kTallySlots - 1);
  for (int i = 0; i < count_; ++i) {
    species_[i] = plan.species[i];
    learned_[species_[i]].Initialize(plan.rareEvent, plan.maxDepthLimit, plan.dose);
  }
}

void SplitPilot::Add(int species, const IonRecord& r) {
  if (Running() && species > 0 && species < kTallySlots) learned_[species].Add(r.depth, r.weight, r.distance);
}

void SplitPilot::EndIon(Hist* hists) {
  if (!Running()) return;
  ++merged_;
  // The quarter of the pilot that this ion completes, if any.
  if (merged_ * kRefreshesPerPilot / ions_ == (merged_ - 1) * kRefreshesPerPilot / ions_) return;
  for (int i = 0; i < count_; ++i) {
    Hist& pilot = learned_[species_[i]];
    // A species without records yet keeps the thresholds it has.
    if (pilot.records.empty()) continue;
    pilot.Build();
    pilot.UpdateSplitDepths();
    Hist& h = hists[species_[i]];
    std::copy(pilot.zoneDepth, pilot.zoneDepth + kMaxZones, h.zoneDepth);
    h.maxDepth = pilot.maxDepth;
    h.minDepth = pilot.minDepth;
  }
}

}  // namespace morvex
