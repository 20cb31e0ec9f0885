// Final positions of the virtual ions of one projectile species in a
// simulation, and the 50 x 50 x 50 concentration map made of them at its end.
// Positions in angstrom in the sample frame (x along the depth); the map in
// atoms/cm^3; the dose in atoms/cm^2.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "core/exit_status.h"
#include "core/vector.h"

namespace morvex {

class OutputFolder;

constexpr int kMapCells = 50;  // per axis
// Three int32 cell counts, six double ranges and the cells as doubles.
constexpr std::size_t kBinaryMapBytes = 3 * 4 + 6 * 8 + kMapCells * kMapCells * kMapCells * 8;

// One virtual ion at rest.
struct FinalPoint {
  double x = 0.0, y = 0.0, z = 0.0;  // angstrom
  double weight = 0.0;               // real ions it stands for
  double distance = 0.0;             // angstrom travelled
};

struct Histo3D {
  // Grows in blocks, without copying every point when it grows.
  std::deque<FinalPoint> points;
  // Weight, then concentration after Save, of cell [u][v][w] at u*2500 + v*50 + w.
  std::vector<double> cells;

  void Clear() { points.clear(); }
  void Add(const Vector& position, double weight, double distance);

  // Bins the points and writes "Ion.NN.histo3D.bin" (and the text map
  // "Ion.NN.histo3D.dat" when ascii); windowArea in square angstrom. Ends the
  // run with status 403 when the points carry no weight.
  void Save(const OutputFolder& folder, int index, double dose, double windowArea, int ascii);
  // Writes "Ion.NN.coordinates.dat": every point as it was added.
  void SaveCoordinates(const OutputFolder& folder, int index, double dose) const;
};

// One per species index 1..10; slot 0 stays empty.

}  // namespace morvex
