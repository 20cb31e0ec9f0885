/*
 * Checks that a density lookup is not made when any grid value it is given is not positive.
 */
#include "target/density_lookup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morvex {
namespace {

TEST(DensityLookupTest, ATableWithAValueThatIsNotPositiveIsNotMade) {
  DensityLookup lookup;
  // The generator returns 0 wherever i + j + k == 5, for example at (1, 2, 2), and 1 elsewhere.
  lookup.Make(DensityBox{{1.0, 1.0, 1.0}, {4, 4, 4}}, [](int i, int j, int k) { return i + j + k == 5 ? 0.0 : 1.0; });
  EXPECT_FALSE(lookup.Ready());
}

}  // namespace
}  // namespace morvex
