/*
 * Provides the per-atom bookkeeping used by both step kinds: species lookup by 1-based position,
 * flight time and lateral spread, and the change to a final state.
 */
#include "engine/motion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/check.h"
#include "engine/target.h"

namespace morvex {

const Species& SpeciesOf(const List<Species>& species, int index) {
  int i = 1;
  for (const Species& s : species) {
    if (i++ == index) return s;
  }
  ConsistencyFailure("species index within AtomList", "motion.cpp");
}

const Species& Target::SpeciesAt(int index) const { return SpeciesOf(*SpeciesList, index); }

void AdvanceClock(Atom& m, double length, double energy, double mass, const Vector& beamDir) {
  // For example, 10 Å at 100 eV with mass 1 amu gives 10/10 · 7.21958e-15 s.
  const double dt = energy <= 0.0 ? 0.0 : length / std::sqrt(energy / mass) * kFlightTimeFactor;
  m.Time += dt;
  const Vector q = m.Abs - m.Org;
  // This is the distance of Abs from the line through Org along beamDir, taking beamDir as a unit
  // vector.
  const double lateral = (q - Dot(q, beamDir) * beamDir).Norm();
  if (m.Time != m.StartTime) {
    // The old mean is weighted by the time elapsed before this flight, and dt·lateral·Weight is
    // added. The update is skipped while no time has passed, which avoids dividing by zero.
    m.MeanLateral = ((m.Time - dt - m.StartTime) * m.MeanLateral + dt * lateral * m.Weight) /
                    (m.Time - m.StartTime);
  }
  m.MaxLateral = std::max(m.MaxLateral, lateral);
}

void ReportWrongStatus(const char* prefix, int state) {
  // States outside the name table print as "?".
  const char* name = state >= 0 && state < kNumberOfStates ? StateName[state] : "?";
  std::fprintf(stderr, "%sWrong status %s %d\n", prefix, name, state);
}

void Finish(Atom& m, int ionState, int recoilState, const char* prefix) {
  if (m.State == PROJECTILE) {
    m.State = ionState;
  } else if (m.State == SECONDARY_PROJ) {
    m.State = recoilState;
  } else {
    ReportWrongStatus(prefix, m.State);
  }
}

}  // namespace morvex
