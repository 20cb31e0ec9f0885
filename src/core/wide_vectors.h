// Whether the four-at-a-time (AVX2) forms of the hot loops can run: built for
// x86-64 by GCC or clang (MORVEX_HAS_AVX2_PATH, with the intrinsics), and a
// processor that has the instructions (kWideVectors, asked once at start-up).
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MORVEX_HAS_AVX2_PATH 1
#endif

namespace morvex {

extern const bool kWideVectors;

}  // namespace morvex
