// The one-electron radius RS0 (bohr) of the valence electron gas that screens
// the ion in the effective-charge stopping, by the implanted species when the
// input gives none.
#pragma once

namespace morvex {

// 1.85 bohr for every species but those whose measured ranges in silicon
// show a bias the screening explains (docs/keywords.md lists them).
double DefaultRS0(int atomicNumber);

}  // namespace morvex
