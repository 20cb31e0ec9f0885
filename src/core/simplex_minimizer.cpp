/*
 * Finds a minimum of `cost` with the Nelder-Mead simplex. It starts from n+1 points and, on each
 * pass, sorts them by cost and replaces the worst point by a reflection, expansion or contraction
 * through the centroid of the others; failing those, it shrinks every point towards the best.
 * Non-finite costs count as infinity, so such points always sort last. The search ends when the
 * worst cost is finite and within the tolerance of the best, or when the evaluation budget is
 * spent; the lowest-cost point is returned.
 */
#include "core/simplex_minimizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace morvex {

SimplexResult MinimizeSimplex(const std::function<double(const std::vector<double>&)>& cost,
                              const SimplexSearch& search) {
  const std::size_t n = search.start.size();
  std::vector<std::vector<double>> points(n + 1, search.start);
  std::vector<double> costs(n + 1);
  int evaluations = 0;
  const auto evaluate = [&](const std::vector<double>& p) {
    ++evaluations;
    const double c = cost(p);
    return std::isfinite(c) ? c : std::numeric_limits<double>::infinity();
  };
  // Point i+1 is the start moved by steps[i] along axis i. For example, start (0,0) with steps
  // (1,2) gives (0,0), (1,0) and (0,2).
  for (std::size_t i = 0; i < n; ++i) points[i + 1][i] += search.steps[i];
  for (std::size_t i = 0; i <= n; ++i) costs[i] = evaluate(points[i]);
  std::vector<std::size_t> order(n + 1);
  std::vector<double> centroid(n), trial(n), second(n);
  // Gives centroid + t·(worst − centroid): t = −1 reflects, −2 expands, −0.5 contracts outside and
  // 0.5 contracts inside.
  const auto along = [&](double t, std::vector<double>& out, const std::vector<double>& worst) {
    for (std::size_t j = 0; j < n; ++j) out[j] = centroid[j] + t * (worst[j] - centroid[j]);
  };
  // The budget is checked only here, so one pass can run past it, by up to n evaluations during a
  // shrink.
  while (evaluations < search.maxEvaluations) {
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return costs[a] < costs[b]; });
    const std::size_t best = order.front(), worst = order.back(), nextWorst = order[n - 1];
    // An infinite worst cost never stops the search.
    if (std::isfinite(costs[worst]) && costs[worst] - costs[best] <= search.costTolerance) break;
    std::fill(centroid.begin(), centroid.end(), 0.0);
    for (std::size_t i : order) {
      if (i == worst) continue;
      // The centroid is the mean of the n points other than the worst.
      for (std::size_t j = 0; j < n; ++j) centroid[j] += points[i][j] / n;
    }
    along(-1.0, trial, points[worst]);  // reflection
    const double reflected = evaluate(trial);
    if (reflected < costs[best]) {
      along(-2.0, second, points[worst]);  // expansion
      const double expanded = evaluate(second);
      if (expanded < reflected) {
        points[worst] = second;
        costs[worst] = expanded;
      } else {
        points[worst] = trial;
        costs[worst] = reflected;
      }
      continue;
    }
    if (reflected < costs[nextWorst]) {
      points[worst] = trial;
      costs[worst] = reflected;
      continue;
    }
    // When the reflection at least beat the worst point, the contraction goes to the outside.
    const bool outside = reflected < costs[worst];
    along(outside ? -0.5 : 0.5, second, points[worst]);  // contraction
    const double contracted = evaluate(second);
    if (contracted < std::min(reflected, costs[worst])) {
      points[worst] = second;
      costs[worst] = contracted;
      continue;
    }
    // Each point's distance to the best is halved and the point is evaluated again.
    for (std::size_t i : order) {  // shrink towards the best
      if (i == best) continue;
      for (std::size_t j = 0; j < n; ++j) points[i][j] = points[best][j] + 0.5 * (points[i][j] - points[best][j]);
      costs[i] = evaluate(points[i]);
    }
  }
  // The last replacement has not been sorted, so the best point is searched for again.
  const std::size_t best = std::min_element(costs.begin(), costs.end()) - costs.begin();
  return {points[best], costs[best], evaluations};
}

}  // namespace morvex
