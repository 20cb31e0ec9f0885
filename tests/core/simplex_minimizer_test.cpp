#include "core/simplex_minimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morvex {
namespace {

// Rosenbrock's valley, the classic hard case of a simplex search, and a bowl
// whose cost is infinite on half of the plane (where a model would not exist).
TEST(SimplexMinimizer, FindsTheMinimumAlongAValleyAndAroundForbiddenRegions) {
  const auto rosenbrock = [](const std::vector<double>& p) {
    return 100.0 * std::pow(p[1] - p[0] * p[0], 2) + std::pow(1.0 - p[0], 2);
  };
  const SimplexResult r = MinimizeSimplex(rosenbrock, {{-1.2, 1.0}, {0.5, 0.5}, 20000, 1e-16});
  EXPECT_NEAR(r.best[0], 1.0, 1e-4);
  EXPECT_NEAR(r.best[1], 1.0, 1e-4);
  EXPECT_LE(r.evaluations, 20000);

  const auto walled = [](const std::vector<double>& p) {
    if (p[0] < 0.3) return std::numeric_limits<double>::quiet_NaN();
    return std::pow(p[0] - 0.5, 2) + std::pow(p[1] + 2.0, 2) + std::pow(p[2] - 1.0, 2);
  };
  const SimplexResult w = MinimizeSimplex(walled, {{2.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, 20000, 1e-16});
  EXPECT_NEAR(w.best[0], 0.5, 1e-5);
  EXPECT_NEAR(w.best[1], -2.0, 1e-5);
  EXPECT_NEAR(w.best[2], 1.0, 1e-5);
  EXPECT_TRUE(std::isfinite(w.cost));
}

}  // namespace
}  // namespace morvex
