// Minimum of a function of a few real numbers without derivatives (the
// Nelder-Mead simplex): for fits whose parameters are bounded by a change of
// variables, and whose cost may be infinite where the model does not exist.
#pragma once

#include <functional>
#include <vector>

namespace morvex {

struct SimplexSearch {
  std::vector<double> start;
  std::vector<double> steps;  // the first simplex: start plus one step along each axis
  int maxEvaluations = 20000;
  // Stops when the costs of the simplex differ by less than this.
  double costTolerance = 1e-10;
};

struct SimplexResult {
  std::vector<double> best;
  double cost = 0.0;
  int evaluations = 0;
};

SimplexResult MinimizeSimplex(const std::function<double(const std::vector<double>&)>& cost,
                              const SimplexSearch& search);

}  // namespace morvex
