// What one batch of a worker adds to the run's damage and collision
// statistics. The worker takes it after every batch and sends it with the
// batch; the master adds it to its own profile and counters, so the damage
// that every worker's next ion meets, Sigma_0 and the partner statistics
// are those of all the ions merged so far.
#pragma once

#include <cstdint>

#include "output/varhst.h"

namespace morvex {

struct DamageProfile;
class Target;

struct BatchIncrements {
  VarHst damage;               // defect density added, atoms per cubic angstrom
  double displaced = 0.0;      // Kinchin-Pease displacements (displacedTotal)
  double surviving = 0.0;      // displacements that survived annealing (batchDefects)
  double partners = 0.0;       // partners of all collision steps (PartnerTotal)
  int32_t repeatedPartners = 0;  // candidates dropped as previous partners
};

// Worker: the increments since the last call; the worker's counters and
// additions restart from zero.
BatchIncrements TakeBatchIncrements(DamageProfile& damage, Target& engine);

// Master: adds a worker's increments to its own profile and counters.
void AddBatchIncrements(const BatchIncrements& increments, DamageProfile& damage, Target& engine);

}  // namespace morvex
