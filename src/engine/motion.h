// Bookkeeping shared by the collision and the free-flight steps of a moving
// atom: its species data, its flight time and lateral spread, and the report
// of a state that cannot come to rest or leave.
#pragma once

#include "core/atom.h"
#include "core/list.h"
#include "core/vector.h"

namespace morvex {

// Seconds per angstrom at a speed of sqrt(1 eV / 1 amu).
constexpr double kFlightTimeFactor = 7.21958e-15;

// Species at 1-based position `index` of `species`.
const Species& SpeciesOf(const List<Species>& species, int index);

// Adds the time of a flight of `length` angstrom at `energy` eV (0 for no
// positive energy) to `m`, and updates its mean (time- and weight-averaged)
// and largest distance from the line through its origin along `beamDir`.
void AdvanceClock(Atom& m, double length, double energy, double mass, const Vector& beamDir);

// "<prefix>Wrong status <name> <number>\n" on the standard error stream.
void ReportWrongStatus(const char* prefix, int state);

// The final state of a moving atom: `ionState` for the implanted ion,
// `recoilState` for a recoil; any other state is reported with `prefix` and kept.
void Finish(Atom& m, int ionState, int recoilState, const char* prefix);

}  // namespace morvex
