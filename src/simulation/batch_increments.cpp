/*
 * Moves a worker's per-batch damage and collision counts into a BatchIncrements and lets the
 * master add them into its own.
 */
#include "simulation/batch_increments.h"

#include "engine/target.h"
#include "target/damage_profile.h"

namespace morvex {

// The counters are read and then zeroed, so each call returns only what accumulated since the
// previous one. PartnerTotal is carried as a double.
BatchIncrements TakeBatchIncrements(DamageProfile& damage, Target& engine) {
  BatchIncrements inc;
  damage.TakeAdditions(inc.damage);
  inc.displaced = damage.displacedTotal;
  inc.surviving = damage.batchDefects;
  inc.partners = static_cast<double>(engine.PartnerTotal);
  inc.repeatedPartners = engine.RepeatedPartners;
  damage.displacedTotal = 0.0;
  damage.batchDefects = 0.0;
  engine.PartnerTotal = 0;
  engine.RepeatedPartners = 0;
  return inc;
}

void AddBatchIncrements(const BatchIncrements& inc, DamageProfile& damage, Target& engine) {
  damage.MergeAdditions(inc.damage);
  damage.displacedTotal += inc.displaced;
  damage.batchDefects += inc.surviving;
  engine.PartnerTotal += inc.partners;
  engine.RepeatedPartners += inc.repeatedPartners;
}

}  // namespace morvex
