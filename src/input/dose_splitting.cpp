/*
 * Expands each simulation that has DoseSplitting set into a series of sub-simulations. Each one is
 * a copy of the entry carrying one step's dose, and each step's flag says whether dose remains
 * after it. SplitDoses builds a new list and copies it back, so order is kept.
 */
#include "input/dose_splitting.h"

#include <cstdio>
#include <cstdlib>

#include "core/check.h"
#include "core/exit_status.h"

namespace morvex {

namespace {
constexpr double kFirstDoseStep = 1e14;  // ions per square centimetre
constexpr int kDoseSteps = 10;
}  // namespace

void AppendDoseSteps(const ImplantRecord& entry, List<ImplantRecord>& out) {
  // A dose that is zero, negative or NaN appends nothing, so the entry leaves the list.
  if (!(entry.dose > 0.0)) return;
  ImplantRecord step = entry;
  double remaining = entry.dose;
  double next = kFirstDoseStep;
  for (int k = 0; k < kDoseSteps && remaining > 0.0; ++k) {
    double dose;
    if (step.doseDistribution[k] != 0.0) {
      dose = step.doseDistribution[k];
      remaining -= dose;
      // After a given step, the next default step takes all that remains.
      next = remaining;
    } else {
      dose = next;
      step.doseDistribution[k] = next;
      remaining -= next;
      // A dose of 1e15 with no distribution gives 1e14, then next is 1e15 capped to the 9e14 left.
      // That makes two steps, and the second one leaves remaining at exactly 0.
      next *= 10.0;
      if (next > remaining) next = remaining;
    }
    // Default steps are capped, so only a given distribution value can overshoot the dose left.
    if (remaining < 0.0) {
      Fatal(kStatusDoseDistribution, "# Error: Dose distribution greater than specified Dose\n");
    }
    step.dose = dose;
    step.DoseSplitting = remaining == 0.0 ? 0 : 1;
    out.Add(step);
  }
}

void SplitDoses(List<ImplantRecord>& simulations) {
  List<ImplantRecord> split;
  for (const ImplantRecord& entry : simulations) {
    if (entry.DoseSplitting == 0) {
      split.Add(entry);
    } else {
      AppendDoseSteps(entry, split);
    }
  }
  simulations.Clear();
  for (const ImplantRecord& entry : split) simulations.Add(entry);
}

}  // namespace morvex
