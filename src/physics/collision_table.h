// TC computes binary-collision outcomes by integrating the classical
// trajectories of both atoms through the screened potential of the pair (SI
// units inside), fills a table over the energy and impact-parameter grids and
// writes it as an ASCII nuclear table file.
#pragma once

#include <memory>

#include "core/vector.h"
#include "physics/indexes.h"
#include "physics/screening.h"

namespace morvex {

constexpr int kTableHeaderBytes = 200;

// Header of a table file: '%' up to byte 198, a line feed at 199, and over its
// beginning `text` with its terminating zero byte.
void FillTableHeader(char (&header)[kTableHeaderBytes], const char* text);

// Header text of the ASCII form.
constexpr const char* kAsciiHeaderFormat = "nE=%2d,nS=%2d,nV=%1d";

class TC {
 public:
  TC() = default;
  TC(const TC&) = delete;
  TC& operator=(const TC&) = delete;

  // Pair (projectile Z1, W1 amu; target Z2, W2 amu) with its screening type
  // and a table of `count` energy rows, every value 1.0. The velocity-dependent
  // friction of the trajectories has coefficient 0.
  void Init(double Z1, double Z2, double W1, double W2, int screeningType, int count);
  // The 30 entries of energy row e, with progress lines on standard error.
  void ComputeRow(int e);
  // Writes rows 0..count-1 as an ASCII table file (replaced atomically).
  void SAVE_ASCII(const char* path, int count);

  // One trajectory for energy E (eV) and impact parameter pAngstrom; writes
  // x1, x2 (angstrom), cosine of the recoil angle, E1, T (eV) and two zeros.
  void Trajectory(double E, double pAngstrom, float* out);

  const float* Table() const { return table.get(); }
  int Count() const { return count; }

  double Z1 = 0, Z2 = 0;
  double M1 = 0, M2 = 0;  // kg
  double p = 0;           // m
  double orientation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double orientationT[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double a = 0;   // m
  double dt = 0;  // s
  Vector V1, V2;  // m/s
  Vector R1, R2;  // m
  Vector acc1, acc2, prev1, prev2;  // m/s^2
  double r = 0;   // m
  double halfDt = 0, halfDt2 = 0;
  double K = 0;   // J m
  double friction[2] = {0.0, 0.0};  // inelastic quantities, table values 5 and 6
  SSF screening;

 private:
  std::unique_ptr<float[]> table;
  int count = 0;
};

}  // namespace morvex
