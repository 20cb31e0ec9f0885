// The per-process uniform generator: the lagged-Fibonacci generator of
// Marsaglia, Zaman and Tsang in its exact 24-bit integer form, with the
// random rotations and beam divergence laws built on it.
#pragma once

#include <cstdint>

#include "core/crystal_frame.h"
#include "core/vector.h"

namespace morvex {

struct RanmarState {
  int32_t i97 = 96;
  int32_t j97 = 32;
  int32_t c = 362436;
  int32_t u[97] = {};
  int32_t last = 0;
};

constexpr int32_t kRanmarModulus = 16777216;          // 2^24
constexpr double kRanmarToReal = 5.960464477539063e-08;  // 2^-24

// Valid seeds: 0..31328 and 0..30081; others warn and still give a usable state.
void Seed(RanmarState& s, int seed1, int seed2);

// One draw as an integer in [0, 2^24).
inline int32_t UniformInt(RanmarState& s) {
  int32_t uni = s.u[s.i97] - s.u[s.j97];
  if (uni < 0) uni += kRanmarModulus;
  s.u[s.i97] = uni;
  s.i97 = s.i97 == 0 ? 96 : s.i97 - 1;
  s.j97 = s.j97 == 0 ? 96 : s.j97 - 1;
  s.c -= 7654321;
  if (s.c < 0) s.c += 16777213;
  uni -= s.c;
  if (uni < 0) uni += kRanmarModulus;
  return uni;
}

// One draw as a real in [0, 1), an exact multiple of 2^-24.
inline double Uniform(RanmarState& s) { return UniformInt(s) * kRanmarToReal; }

// A uniformly distributed rotation (rows X, Y, Z), determinant +1.
void RandomRotation(RanmarState& s, CrystalFrame& frame);

// Turns the unit vector `direction` at random about itself: type 0 uniform over the
// cap of half-angle `angleDegrees`, 1 raised cosine, 2 on the cone. Returns type.
int DivergeDirection(RanmarState& s, Vector& direction, int type, double angleDegrees);

// Known-answer check of the generator: 0 when it passes, -1 at the first mismatch.
int SelfTest();

}  // namespace morvex
