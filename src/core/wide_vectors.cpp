/*
 * Decides once, during static initialization, whether the running processor supports AVX2.
 */
#include "core/wide_vectors.h"

namespace morvex {

#if defined(MORVEX_HAS_AVX2_PATH)
const bool kWideVectors = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#else
const bool kWideVectors = false;
#endif

}  // namespace morvex
