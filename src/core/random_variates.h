// Draws from continuous laws on top of the per-process uniform generator:
// the normal and the gamma law (which the electronic straggling uses for a
// loss that cannot be negative).
#pragma once

#include "core/ranmar.h"

namespace morvex {

// A uniform draw in (0, 1) from two 24-bit draws: 48 bits, never 0, so that
// its logarithm and its high powers stay finite and smooth.
double FineUniform(RanmarState& s);

// A standard normal draw (Marsaglia's polar method).
double NormalVariate(RanmarState& s);

// A gamma draw of the given shape (> 0) and unit scale: Marsaglia and Tsang's
// squeeze for shape >= 1, raised by U^(1/shape) below it.
double GammaVariate(RanmarState& s, double shape);

// A draw that cannot be negative with the given mean and variance: the gamma
// law of shape mean^2/variance. A mean or variance that is not positive gives the mean.
double PositiveVariate(RanmarState& s, double mean, double variance);

}  // namespace morvex
